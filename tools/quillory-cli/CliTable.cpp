/*
 * PrintTable writes one TCliTable to the context's output stream in the global output format. Text
 * mode pads each column to its widest cell with a two-space gap and prints no header. CSV prints
 * the column names as a header row and quotes a field only when it needs it. JSON prints an array
 * with one object per row, keyed by column name, with both keys and values escaped through
 * JsonText. Every row is indexed up to Columns.size(), so each row must have at least that many
 * cells.
 */
#include "tools/quillory-cli/CliTable.h"

#include <QString>
#include <algorithm>
#include <cstdio>

namespace qcli {

namespace {

// A field is quoted only when it holds a comma, a double quote, CR or LF, and each inner quote is
// doubled: a"b becomes "a""b", while plain abc stays unquoted.
std::string CsvField(const std::string& value) {
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string out = "\"";
  for (const char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Display width in characters (UTF-8 code points), for the text columns.
std::size_t Width(const std::string& s) { return static_cast<std::size_t>(QString::fromStdString(s).size()); }

}  // namespace

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

void PrintTable(const TCliContext& context, const TCliTable& table) {
  std::ostream& out = context.Out;
  const std::size_t n = table.Columns.size();
  switch (context.Global.Format) {
    case TOutputFormat::Text: {
      // Widths are measured over the data rows only, because text mode prints no header row.
      std::vector<std::size_t> widths(n, 0);
      for (const auto& row : table.Rows)
        for (std::size_t i = 0; i < n; ++i) widths[i] = std::max(widths[i], Width(row[i]));
      for (const auto& row : table.Rows) {
        std::string line;
        for (std::size_t i = 0; i < n; ++i) {
          line += row[i];
          // The padding is the column width minus the cell's width plus 2. With a width of 5 and
          // the cell "abc", that gives 4 spaces. The last column gets no padding, and the trim
          // below removes the blank tail left by empty trailing cells.
          if (i + 1 < n) line += std::string(widths[i] - Width(row[i]) + 2, ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out << line << "\n";
      }
      break;
    }
    case TOutputFormat::Csv: {
      for (std::size_t i = 0; i < n; ++i) out << (i ? "," : "") << CsvField(table.Columns[i]);
      out << "\n";
      for (const auto& row : table.Rows) {
        for (std::size_t i = 0; i < n; ++i) out << (i ? "," : "") << CsvField(row[i]);
        out << "\n";
      }
      break;
    }
    case TOutputFormat::Json: {
      out << "[";
      for (std::size_t r = 0; r < table.Rows.size(); ++r) {
        // Rows are separated by ",\n ", and an empty table prints "[]".
        out << (r ? ",\n " : "") << "{";
        for (std::size_t i = 0; i < n; ++i)
          out << (i ? ", " : "") << JsonText(table.Columns[i]) << ": " << JsonText(table.Rows[r][i]);
        out << "}";
      }
      out << "]\n";
      break;
    }
  }
}

}  // namespace qcli
