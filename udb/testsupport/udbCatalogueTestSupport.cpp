/*
 * Reads and rewrites the TableDef blob text of a table's catalogue record, and edits one property
 * line of such text. The two record helpers open a catalogue access (system or user catalogue,
 * chosen by the table name), find the record by name, and do their blob work inside a session
 * bracket that they end explicitly once done. WithProperty is plain string work with no storage
 * access, meant to run between reading the text and writing it back.
 */
#include "udb/testsupport/udbCatalogueTestSupport.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "udb/table/udbRecordBuffer.h"
#include "udb/table/udbTableSession.h"

namespace udb::testing {

// The TableDef text of `name`'s catalogue record.
std::string StoredDefinitionText(TUdbStorage& storage, const std::string& name) {
  TCatalogueAccess catalogue(storage, UdbIsSystemTableName(name));
  TTableSession& session = catalogue.Session();
  TTableSession::TBracket bracket(session, false);
  std::vector<std::uint8_t> record;
  // Find returns address 0 when no record carries the name; the record bytes are filled in
  // otherwise.
  if (catalogue.Find(name, record) == 0) throw std::runtime_error("no catalogue record for " + name);
  TRecordBuffer rec(record.data(), session.RecordSize());
  const std::vector<std::uint8_t> text = session.Blobs().ReadBlob(catalogue.Field("TableDef"), rec);
  bracket.End();
  return std::string(text.begin(), text.end());
}

// Replaces the TableDef text of `name`'s catalogue record with `text`.
void RewriteStoredDefinitionText(TUdbStorage& storage, const std::string& name, const std::string& text) {
  TCatalogueAccess catalogue(storage, UdbIsSystemTableName(name));
  TTableSession& session = catalogue.Session();
  TTableSession::TBracket bracket(session, true);
  std::vector<std::uint8_t> record;
  const TUdbAddress address = catalogue.Find(name, record);
  if (address == 0) throw std::runtime_error("no catalogue record for " + name);
  // The record as found is kept as the old image for UpdateRecord. The new text is not put into
  // the buffer; it goes in as a pending blob value for the TableDef field, which the update then
  // stores.
  const std::vector<std::uint8_t> image = record;
  session.Blobs().SetPendingValue(catalogue.Field("TableDef").FieldIndex,
                                  std::vector<std::uint8_t>(text.begin(), text.end()));
  session.UpdateRecord(address, image.data(), record.data());
  bracket.End();
}

// `text` with the first "<property> = <value>" line after `after` (a text
// that must occur before it, "" for the start) given `value` instead.
std::string WithProperty(const std::string& text, const std::string& after, const std::string& property,
                                const std::string& value) {
  const std::size_t from = after.empty() ? 0 : text.find(after);
  if (from == std::string::npos) throw std::runtime_error("no '" + after + "' in the definition");
  // The leading space means the name must start a word. For example, " Size = " does not match
  // inside "KeySize = ".
  const std::size_t at = text.find(" " + property + " = ", from);
  if (at == std::string::npos) throw std::runtime_error("no property " + property + " in the definition");
  // The value starts after the space, the name and " = ". For property "Size", that is 1 + 4 + 3 =
  // 8 characters past `at`.
  const std::size_t valueStart = at + property.size() + 4;
  const std::size_t valueEnd = text.find('\n', valueStart);
  // Everything from the newline that ended the old value onward is kept as it was.
  return text.substr(0, valueStart) + value + text.substr(valueEnd);
}

}  // namespace udb::testing
