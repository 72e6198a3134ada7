// export-ics: the journal's appointments and tasks as an iCalendar file.
#include <QFile>

#include "calendar/ical/qkIcal.h"
#include "calendar/model/qkEventCollections.h"
#include "tools/quillory-cli/CliOptions.h"
#include "tools/quillory-cli/JournalSession.h"

namespace qcli {

const char* const ExportIcsSynopsis = "export-ics JOURNAL OUT.ics [--from D] [--to D]";

const char* const ExportIcsDescription =
    "Writes the appointments and tasks that touch [--from, --to] (default ten\n"
    "years either side of today) to OUT.ics (\"-\": standard output) as iCalendar\n"
    "(RFC 5545): series with their repeat rule, exceptions and changed\n"
    "occurrences; times as local clock times. Prints what was written.";

int RunExportIcs(const TCliContext& context, const std::vector<std::string>& args) {
  // --out is read as a value option so that "--out FILE" can replace the second positional.
  const TCommandArgs a(args, {"--out", "--from", "--to"});
  // OUT.ics stands after the journal; "--out FILE" is taken as well.
  const bool outOption = a.Has("--out");
  // With --out only JOURNAL stays positional; without it, OUT.ics is the second positional.
  a.ExpectPositionals(outOption ? 1 : 2, outOption ? "JOURNAL" : "JOURNAL and OUT.ics");
  const std::string outPath = outOption ? a.Value("--out") : a.Positionals()[1];
  // An empty --out value is refused before the journal is opened.
  if (outPath.empty()) throw EUsageError("missing OUT.ics");
  const TDateFormat dates = context.Dates();
  // The defaults are 3653 days before and after today, the ten years either side that the
  // description gives.
  const cal::TqkDay from = a.Has("--from") ? dates.Parse(a.Value("--from"), "--from") : context.Today() - 3653;
  const cal::TqkDay to = a.Has("--to") ? dates.Parse(a.Value("--to"), "--to") : context.Today() + 3653;
  if (from > to) throw EUsageError("--from is after --to");

  TJournalSession session(context, a.Positionals()[0]);
  // Only items touching [from, to] are loaded into the session's collections, and the export
  // writes whatever was loaded.
  session.Load(from, to);
  const cal::TqkIcalExportResult result = cal::ExportIcal(&session.Appointments(), &session.Tasks());
  // Writing to standard output prints no "wrote" line, so stdout carries only the calendar text.
  if (outPath == "-") {
    context.Out << result.Text.toStdString();
  } else {
    QFile file(QString::fromStdString(outPath));
    // A failed open, a short write or a failed flush all end the same way, with an error that
    // includes Qt's error string.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(result.Text) != result.Text.size() ||
        !file.flush())
      throw EJournalError("cannot write " + outPath + ": " + file.errorString().toStdString());
    context.Out << "wrote " << result.Appointments << " appointments and " << result.Tasks << " tasks to "
                << outPath << "\n";
  }
  // Export notes go to stderr in both cases, so they never mix into a calendar written to stdout.
  for (const QString& note : result.Notes) context.Err << note.toStdString() << "\n";
  return ExitOk;
}

}  // namespace qcli
