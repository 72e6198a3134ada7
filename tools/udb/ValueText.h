// The `udb` tool's text forms of field values, used by arguments, CSV and
// output alike (so a dump re-imports unchanged):
//
//   TYPE                         TEXT
//   string, memo, fmtmemo        the text itself (UTF-8)
//   smallint integer word        decimal integer, optional sign ("-12")
//   autoinc
//   float                        C form with a point: the shortest text that
//                                reads back to the same double ("0.1", "1e+20")
//   currency                     two decimals ("19.90"), more when the value has them
//   boolean                      true / false
//   date                         YYYY-MM-DD (or the --date-format)
//   time                         HH:MM:SS, with .mmm when there are milliseconds
//   datetime                     date, blank, time ("2024-02-29 13:05:00")
//   bytes blob graphic           0x followed by hexadecimal digits ("0x00ff")
//   any type                     empty text = null
//
// Values are handled in the framework's native byte form (dbFields.h); for
// blob fields the native form is the content itself (empty = null).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "udb/common/udbTypes.h"

namespace udb {
class TField;
}

namespace udbcli {

// A value that is not valid for its field type; what() says why.
class EValueError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A field value in native form; nullopt is null.
using TNativeValue = std::optional<std::vector<std::uint8_t>>;

struct TValueFormat {
  // Short date format of dates in texts; empty means the fixed YYYY-MM-DD.
  std::string DateFormat;
};

// The value format for a --date-format option value ("yyyy-mm-dd", the
// default, gives the fixed form).
TValueFormat ValueFormatFor(const std::string& dateFormat);

// Parses `text` as a value of `type`. `size` is the framework field size
// (bytes: the exact length; a shorter value is padded with zero bytes).
// Throws EValueError for text that is not such a value.
TNativeValue ParseValue(udb::TFieldType type, int size, std::string_view text,
                        const TValueFormat& format = {});
// The text of a value (empty for null). Throws EValueError for a value that
// has no text form (a date outside the calendar).
std::string FormatValue(udb::TFieldType type, const TNativeValue& value, const TValueFormat& format = {});

// A field of the active record in native form.
TNativeValue ReadField(const udb::TField& field);
// EContentError (CliErrors.h) when `value` does not fit `field`: a string
// longer than the field holds, naming the field, its size and the value's.
void CheckFits(const udb::TField& field, const TNativeValue& value);
// Stores a native value into a field (the dataset must be in edit or insert
// state), after CheckFits.
void WriteField(udb::TField& field, const TNativeValue& value);

// Number-only helpers, exposed for tests.
std::string FormatDouble(double value);
// A currency value: with two decimals ("19.90", "-3.00") unless it has more.
std::string FormatCurrency(double value);
bool ParseDouble(std::string_view text, double& value);
std::string HexOf(const std::vector<std::uint8_t>& bytes);

// Whether the type's values are written as JSON numbers or booleans (as
// opposed to strings).
bool IsJsonNumber(udb::TFieldType type);
bool IsJsonBoolean(udb::TFieldType type);

}  // namespace udbcli
