/*
 * Throws the framework's exceptions, builds their messages by positional substitution, and sends
 * exceptions that cannot propagate to one process-wide handler. EAbort is dropped silently; any
 * other exception goes to the installed handler or, when none is installed, to stderr.
 */
#include "udb/dataset/dbErrors.h"

#include <iostream>

namespace udb {

namespace {
TExceptionHandler& Handler() {
  static TExceptionHandler handler;
  return handler;
}
}  // namespace

std::string FormatMessage(std::string_view format, std::initializer_list<std::string_view> args) {
  std::string out;
  auto arg = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    // Only "%s" and "%d" count as marks, and the i + 1 check keeps a trailing '%' as text; "'%s'
    // to %s" with args {"a"} gives "'a' to %s".
    if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == 'd') &&
        arg != args.end()) {
      out += *arg++;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

void DatabaseError(const std::string& message) { throw EDatabaseError(message); }

void DatabaseErrorFmt(std::string_view format, std::initializer_list<std::string_view> args) {
  throw EDatabaseError(FormatMessage(format, args));
}

void Abort() { throw EAbort(); }

void SetApplicationExceptionHandler(TExceptionHandler handler) { Handler() = std::move(handler); }

void HandleApplicationException(std::exception_ptr error) {
  if (!error) return;
  try {
    std::rethrow_exception(error);
  } catch (const EAbort&) {
    return;
  } catch (...) {
  }
  if (Handler()) {
    Handler()(error);
    return;
  }
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    std::cerr << "Unhandled exception: " << e.what() << '\n';
  } catch (...) {
    std::cerr << "Unhandled exception\n";
  }
}

}  // namespace udb
