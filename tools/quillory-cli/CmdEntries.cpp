// entries: one line per journal entry.
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

#include "app/dMain.h"
#include "app/dUser.h"
#include "app/richtext/RtfReader.h"
#include "app/richtext/TextBookmarks.h"
#include "calendar/model/qkRecurrencePattern.h"
#include "tools/quillory-cli/CliOptions.h"
#include "tools/quillory-cli/CliTable.h"
#include "tools/quillory-cli/JournalSession.h"

namespace qcli {

const char* const EntriesSynopsis = "entries JOURNAL [--from D] [--to D]";

const char* const EntriesDescription =
    "One line per journal entry from --from to --to (inclusive; default: all), in\n"
    "date order: the date, the entry's first line and its topics (the names of\n"
    "its bookmarks). csv and json carry the fields date, text, topics.";

int RunEntries(const TCliContext& context, const std::vector<std::string>& args) {
  const TCommandArgs a(args, {"--from", "--to"});
  a.ExpectPositionals(1, "JOURNAL");
  const TDateFormat dates = context.Dates();
  // Without --from or --to the range is open at that end, running to the first or last calendar
  // day, so a bare "entries JOURNAL" lists every dated entry.
  const cal::TqkDay from = a.Has("--from") ? dates.Parse(a.Value("--from"), "--from") : cal::FirstCalendarDay;
  const cal::TqkDay to = a.Has("--to") ? dates.Parse(a.Value("--to"), "--to") : cal::LastCalendarDay;
  // An empty range is refused as a usage error before the journal is opened, rather than printing
  // an empty table.
  if (from > to) throw EUsageError("--from is after --to");

  TJournalSession session(context, a.Positionals()[0]);
  // A table of its own: the module's journals table stays on its one date.
  udb::TUdbTable journals;
  // The table is opened read-only on the session's main database and walks every row itself; the
  // date filter is applied row by row below.
  journals.SetDataBase(&session.Main().dbMain);
  journals.SetTableName("journals");
  journals.SetReadOnly(true);
  journals.Open();

  struct TEntry {
    cal::TqkDay Day;
    std::string Line, Topics;
  };
  std::vector<TEntry> entries;
  for (journals.First(); !journals.Eof(); journals.Next()) {
    const udb::TField& date = *journals.FieldByName("JournalDate");
    // Rows without a JournalDate have no day to place them under and are left out.
    if (date.IsNull()) continue;
    const cal::TqkDay day = cal::DayOf(date.AsDateTime());
    // Both ends are inclusive: with --from and --to on the same day, only that day's entries pass.
    if (day < from || day > to) continue;
    QTextDocument document;
    // The stored Text is RTF; it is loaded into a document so that both the plain text and the
    // bookmarks can be read from it.
    TRtfReader::Read(QByteArray::fromStdString(journals.FieldByName("Text")->AsString()), &document);
    const QString plain = document.toPlainText();
    // An entry whose text is only whitespace counts as no entry and gets no row.
    if (plain.trimmed().isEmpty()) continue;
    QString line;
    // Lines break on CR, LF or U+2029, the paragraph separator, and the first non-blank one is
    // kept trimmed: "\n  Dear diary \nRain" gives "Dear diary".
    for (const QString& l : plain.split(QRegularExpression(QStringLiteral("[\\r\\n\\x{2029}]"))))
      if (!l.trimmed().isEmpty()) {
        line = l.trimmed();
        break;
      }
    QStringList topics;
    // Only bookmarks that span some text (End > Start) become topics, in the order List gives
    // them, joined as "Gratitude, Plans".
    if (const TTextBookmarks* marks = TTextBookmarks::Find(&document))
      for (const TBookmark& b : marks->List())
        if (b.End > b.Start) topics << b.Name;
    entries.push_back({day, line.toStdString(), topics.join(QStringLiteral(", ")).toStdString()});
  }
  // The table is closed before sorting and printing, since everything needed was copied into
  // entries.
  journals.Close();
  // The table's row order is not relied on; stable_sort orders by day and keeps entries of the
  // same day in the order they were read.
  std::stable_sort(entries.begin(), entries.end(), [](const TEntry& x, const TEntry& y) { return x.Day < y.Day; });

  // The column names are also the field names that csv and json output carry.
  TCliTable table{{"date", "text", "topics"}, {}};
  for (const TEntry& e : entries) table.Rows.push_back({dates.Print(e.Day), e.Line, e.Topics});
  PrintTable(context, table);
  return ExitOk;
}

}  // namespace qcli
