// Errors of the data-access framework (datasets, fields, data sources,
// connections) and the process-wide handler for exceptions that cannot
// propagate.
//
// EDatabaseError is the framework's own failure (wrong dataset state, unknown
// field, bad value). The engine's EUdbDatabaseError is separate; code that
// must handle both catches std::exception.
//
// EAbort is a silent refusal: a before-event (BeforePost, BeforeDelete ...)
// throws it through Abort() to stop the operation. Callers let it propagate;
// the application's handler shows nothing for it.
#pragma once

#include <exception>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace udb {

class EDatabaseError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class EAbort : public std::runtime_error {
public:
  EAbort() : std::runtime_error("Operation aborted") {}
};

// Message texts. "%s" marks are filled in order by DatabaseErrorFmt.
namespace msg {
inline constexpr const char* NotEditing = "Dataset not in edit or insert mode";
inline constexpr const char* NotBrowsing = "Dataset not in browse mode";
inline constexpr const char* DataSetClosed = "Cannot perform this operation on a closed dataset";
inline constexpr const char* DataSetOpen = "Cannot perform this operation on an open dataset";
inline constexpr const char* DataSetEmpty = "Cannot perform this operation on an empty dataset";
inline constexpr const char* DataSetReadOnly = "Cannot modify a read-only dataset";
inline constexpr const char* FieldReadOnly = "Field '%s' cannot be modified";
inline constexpr const char* FieldNotFound = "Field '%s' not found";
inline constexpr const char* FieldRequired = "Field '%s' must have a value";
inline constexpr const char* DuplicateFieldName = "Duplicate field name '%s'";
inline constexpr const char* FieldAccessError = "Cannot access field '%s' as type %s";
inline constexpr const char* FieldTypeMismatch =
    "Type mismatch for field '%s', expecting: %s actual: %s";
inline constexpr const char* FieldRangeError =
    "%s is not a valid value for field '%s'. The allowed range is %s to %s";
inline constexpr const char* InvalidIntegerValue = "'%s' is not a valid integer value for field '%s'";
inline constexpr const char* InvalidFloatValue =
    "'%s' is not a valid floating point value for field '%s'";
inline constexpr const char* InvalidBoolValue = "'%s' is not a valid boolean value for field '%s'";
inline constexpr const char* InvalidDate = "'%s' is not a valid date";
inline constexpr const char* InvalidTime = "'%s' is not a valid time";
inline constexpr const char* InvalidDateTime = "'%s' is not a valid date and time";
inline constexpr const char* CircularDataLink = "Circular datalinks are not allowed";
inline constexpr const char* RecordNotFound = "Record not found";
inline constexpr const char* NotSupported = "Operation not supported";
inline constexpr const char* KeyValueCount = "Number of values does not match the number of fields";
inline constexpr const char* BlobStreamReadOnly = "Stream was opened for reading only";
}  // namespace msg

// Throw EDatabaseError with `message`.
[[noreturn]] void DatabaseError(const std::string& message);
// Throw EDatabaseError with `format`'s "%s" (and "%d") marks replaced, in
// order, by `args`; marks without an argument stay as they are.
[[noreturn]] void DatabaseErrorFmt(std::string_view format,
                                   std::initializer_list<std::string_view> args);
// The substitution DatabaseErrorFmt uses, for other exception types.
std::string FormatMessage(std::string_view format, std::initializer_list<std::string_view> args);

// Throw EAbort.
[[noreturn]] void Abort();

// The handler for exceptions that must not propagate (a failing filter-record
// event, a blob stream commit in a destructor). The application installs one
// that shows the error box; the default writes what() to stderr. EAbort never
// reaches the handler. Not guarded: install it once at start-up.
using TExceptionHandler = std::function<void(std::exception_ptr)>;
void SetApplicationExceptionHandler(TExceptionHandler handler);
void HandleApplicationException(std::exception_ptr error);

}  // namespace udb
