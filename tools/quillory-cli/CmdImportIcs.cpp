// import-ics: events and to-dos of an iCalendar file into the journal.
#include <QFile>
#include <iostream>
#include <iterator>

#include "calendar/ical/qkIcal.h"
#include "calendar/model/qkEventCollections.h"
#include "tools/quillory-cli/CliOptions.h"
#include "tools/quillory-cli/JournalSession.h"

namespace qcli {

const char* const ImportIcsSynopsis = "import-ics JOURNAL IN.ics";

const char* const ImportIcsDescription =
    "Adds the events (VEVENT) and to-dos (VTODO) of IN.ics (\"-\": standard input)\n"
    "to the journal's planner: a repeat rule becomes one of the planner's patterns\n"
    "where one fits and gives the same dates, otherwise its dates are kept as\n"
    "custom dates; exception dates and changed occurrences come along; times in\n"
    "a time zone become local clock times. Prints what was imported and how each\n"
    "series was kept. A file that cannot be read adds nothing (exit 1). Importing\n"
    "a file twice adds its events twice.";

int RunImportIcs(const TCliContext& context, const std::vector<std::string>& args) {
  // import-ics takes no options of its own.
  const TCommandArgs a(args, {});
  a.ExpectPositionals(2, "JOURNAL and IN.ics");
  const std::string inPath = a.Positionals()[1];
  QFile file(QString::fromStdString(inPath));
  // A named file is opened before the journal, so an unreadable file fails without opening the
  // journal; "-" is only read once the session exists.
  if (inPath != "-" && !file.open(QIODevice::ReadOnly))
    throw EJournalError("cannot read " + inPath + ": " + file.errorString().toStdString());

  // The journal first: with --password-file - the password is standard
  // input's first line and the calendar the rest.
  TJournalSession session(context, a.Positionals()[0]);
  QByteArray text;
  if (inPath == "-")
    text = QByteArray::fromStdString(
        std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()));
  else
    text = file.readAll();
  const cal::TqkIcalImportResult result =
      cal::ImportIcalAndStore(text, &session.Appointments(), &session.Tasks());
  // Only a failure that stored nothing throws; a partial import still prints its summary below and
  // then exits 1 with the error.
  if (!result.Ok && result.Stored == 0) throw EJournalError(inPath + ": " + result.Error.toStdString());
  // Summary lines go to stdout, one per line, including how each series was kept.
  for (const QString& line : result.Summary) context.Out << line.toStdString() << "\n";
  if (!result.Ok) {
    context.Err << result.Error.toStdString() << "\n";
    return ExitError;
  }
  return ExitOk;
}

}  // namespace qcli
