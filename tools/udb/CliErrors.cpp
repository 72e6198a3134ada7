/*
 * Turns an engine exception into the tool's two-line report. Sentence chooses plain wording by
 * error code, sometimes refined by the engine's custom text or context. Otherwise it falls back to
 * the engine's own message, made into a lower-case clause. DescribeEngineError puts that sentence
 * after "udb: " and adds a second line with the hex code, the trimmed engine message, the custom
 * text and the bracketed context.
 */
#include "tools/udb/CliErrors.h"

#include <cstdio>
#include <fstream>
#include <vector>

#include "udb/common/udbEndian.h"
#include "udb/common/udbErrorCodes.h"
#include "udb/storage/udbDbHeader.h"

namespace udbcli {

namespace {

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// "Key violation " -> "key violation"
std::string AsClause(std::string message) {
  while (!message.empty() && message.back() == ' ') message.pop_back();
  // The first letter is lowered only when the second is not a capital, so a leading acronym keeps
  // its case: "Key violation " becomes "key violation", while "IO error" stays as it is.
  if (message.size() > 1 && message[0] >= 'A' && message[0] <= 'Z' && !(message[1] >= 'A' && message[1] <= 'Z'))
    message[0] = static_cast<char>(message[0] - 'A' + 'a');
  return message;
}

// The sentence for the person at the terminal.
std::string Sentence(const udb::EUdbDatabaseError& e) {
  namespace UdbErr = udb::UdbErr;
  const std::string& text = e.CustomText();
  // `with` appends the engine's custom text after a colon, or nothing when there is none.
  const std::string with = text.empty() ? std::string() : ": " + text;
  switch (e.ErrorCode()) {
    // When the text or context matches none of their tests, the DataCorruption and InternalError
    // cases break out to the generic sentence at the end.
    case UdbErr::DataCorruption:
      if (Has(text, "MasterKey is incorrect")) return "the master key is wrong: it does not open this file";
      if (Has(text, "Security Header CRC")) return "the file's security header is damaged";
      break;
    case UdbErr::CorruptHeader:
      if (Has(text, "encrpytion key")) return "an encrypted table does not open with this master key";
      return "this is not a database file, or its header is damaged";
    case UdbErr::HigherDatabaseLevelRequired:
      return "this file was written by a newer version of the engine" + with;
    case UdbErr::NoSuchFileOrDirectory:
    case UdbErr::FileNotFound:
      return "no such file" + with;
    case UdbErr::LockTimeout:
      return "the file is in use by another program (a lock was not obtained in time)";
    case UdbErr::KeyViolation:
      return "a record with the same key is there already" + (text.empty() ? std::string() : " (" + text + ")");
    case UdbErr::NoPrivilege:
      return "this user may not do that" + (text.empty() ? std::string() : " (" + text + ")");
    case UdbErr::BadUserNameOrPassword:
    case UdbErr::InvalidPasswordOrUserName:
      // The custom text is added for BadUserNameOrPassword but left out for
      // InvalidPasswordOrUserName.
      return "wrong user name or password" + (e.ErrorCode() == UdbErr::InvalidPasswordOrUserName ? std::string() : with);
    case UdbErr::InvalidFilter:
      return "the filter is not valid" + with;
    case UdbErr::NoSuchTable:
      return "no such table" + with;
    case UdbErr::TableExists:
      return "a table of that name exists already" + with;
    case UdbErr::RecordTooBig:
      return "the record would be too big" + with;
    case UdbErr::InternalError:
      if (e.Context() == "TTableDef.Validate") return "the table's stored definition is damaged" + with;
      if (Has(e.Context(), "TDiskIOInterface")) return "the file is damaged" + with;
      break;
    default:
      break;
  }
  return AsClause(e.ErrorMessage()) + with;
}

}  // namespace

std::string DescribeEngineError(const udb::EUdbDatabaseError& e) {
  char code[16];
  // The code is printed as at least four upper-case hex digits, so 0x15 appears as 0x0015. Sixteen
  // bytes hold any unsigned value in this form.
  std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(e.ErrorCode()));
  std::string out = "udb: " + Sentence(e) + "\n";
  std::string message = e.ErrorMessage();
  while (!message.empty() && message.back() == ' ') message.pop_back();
  out += std::string("  engine error code ") + code + " (" + message + ")";
  if (!e.CustomText().empty()) out += ": " + e.CustomText();
  // The context, naming the engine's internal operation, comes last in brackets.
  if (!e.Context().empty()) out += " [" + e.Context() + "]";
  return out + "\n";
}

bool LooksLikeDatabaseFile(const std::string& path) { return udb::LooksLikeDatabaseFile(path); }

}  // namespace udbcli
