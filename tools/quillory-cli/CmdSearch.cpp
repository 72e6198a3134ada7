// search: the entries holding every given word, from the journal's search
// index (brought up to date first, as the program does when it opens the
// search box).
#include <climits>

#include "app/JournalSearch.h"
#include "app/dUser.h"
#include "calendar/model/qkRecurrencePattern.h"
#include "tools/quillory-cli/CliOptions.h"
#include "tools/quillory-cli/CliTable.h"
#include "tools/quillory-cli/JournalSession.h"

namespace qcli {

const char* const SearchSynopsis = "search JOURNAL WORD... [--prefix]";

const char* const SearchDescription =
    "The entries holding every WORD (case and accents ignored: \"cafe\" finds\n"
    "\"Café\"), newest first: the date and a line of context around the first\n"
    "match. With --prefix the last WORD also matches the start of a longer\n"
    "word (\"walk\" finds \"walked\"). csv and json carry the fields date, context.";

int RunSearch(const TCliContext& context, const std::vector<std::string>& args) {
  const TCommandArgs a(args, {}, {"--prefix"});
  if (a.Positionals().size() < 2) throw EUsageError("search needs JOURNAL and at least one WORD");
  QStringList words;
  for (std::size_t i = 1; i < a.Positionals().size(); ++i) words << QString::fromStdString(a.Positionals()[i]);
  // A trailing space makes every word whole; without it the last is a prefix.
  const QString query = words.join(QLatin1Char(' ')) + (a.Has("--prefix") ? QString() : QStringLiteral(" "));
  if (JournalSearch::ParseQuery(query).Empty()) throw EUsageError("search: no word to look for");

  const TDateFormat dates = context.Dates();
  TJournalSession session(context, a.Positionals()[0]);
  TJournalSearchIndex* index = session.User().SearchIndex();
  if (!index) throw EJournalError("the journal's search index is not available");
  index->Refresh();

  TCliTable table{{"date", "context"}, {}};
  for (const TJournalSearchHit& hit : index->Search(query, INT_MAX))
    table.Rows.push_back({dates.Print(cal::TqkDay(ToDayCount(hit.Date))), hit.Context.Line.toStdString()});
  PrintTable(context, table);
  return ExitOk;
}

}  // namespace qcli
