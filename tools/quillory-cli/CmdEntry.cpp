// entry: one day's journal entry, read or replaced.
#include <QFile>
#include <QTextDocument>

#include <fstream>
#include <iostream>
#include <iterator>

#include "app/dUser.h"
#include "app/richtext/RtfReader.h"
#include "app/richtext/RtfWriter.h"
#include "tools/quillory-cli/CliOptions.h"
#include "tools/quillory-cli/JournalSession.h"

namespace qcli {

const char* const EntrySynopsis = "entry JOURNAL DATE [(--set TEXT | --set-file FILE) [--rtf]]";

const char* const EntryDescription =
    "Without --set: the entry of DATE as plain text (exit 1 with \"no entry for\n"
    "DATE\" when there is none).\n"
    "With --set TEXT or --set-file FILE (\"-\" reads standard input): the entry of\n"
    "DATE becomes the text (plain text, or RTF with --rtf), saved as the program\n"
    "saves it, so the history tree and the day's hidden planner mark change as\n"
    "they do there. An empty text removes the entry.";

namespace {

// base::DecodeDate splits the day count into year, month and day, which QDate then takes as a
// calendar date.
QDate QDateOf(cal::TqkDay day) {
  int y = 0, m = 0, d = 0;
  base::DecodeDate(day, y, m, d);
  return QDate(y, m, d);
}

std::string ReadAll(const std::string& file) {
  // "-" reads all of standard input up to EOF, so a multi-line entry can be piped in.
  if (file == "-") return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  std::ifstream in(file, std::ios::binary);
  // Files are read in binary mode, so RTF and line endings arrive byte for byte.
  if (!in) throw EJournalError("cannot read " + file);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int RunEntry(const TCliContext& context, const std::vector<std::string>& args) {
  // --set and --set-file take values; --rtf is a bare flag.
  const TCommandArgs a(args, {"--set", "--set-file"}, {"--rtf"});
  a.ExpectPositionals(2, "JOURNAL DATE");
  const TDateFormat dates = context.Dates();
  // DATE is parsed before the journal is opened, so a bad date fails as a usage error without
  // touching the file.
  const cal::TqkDay day = dates.Parse(a.Positionals()[1], "DATE");
  if (a.Has("--set") && a.Has("--set-file")) throw EUsageError("--set and --set-file exclude each other");
  const bool writing = a.Has("--set") || a.Has("--set-file");
  if (a.Has("--rtf") && !writing) throw EUsageError("--rtf goes with --set or --set-file");

  std::string text;
  if (writing) {
    text = a.Has("--set") ? a.Value("--set") : ReadAll(a.Value("--set-file"));
    // An empty text skips the RTF check even with --rtf, because an empty text means removing the
    // entry.
    if (a.Has("--rtf") && !text.empty() && !TRtfReader::LooksLikeRtf(QByteArray::fromStdString(text)))
      throw EUsageError("--rtf: the text is not RTF");
  }

  TJournalSession session(context, a.Positionals()[0]);
  TdmUser& user = session.User();
  // From here on tblJournals is treated as the chosen day's record: empty means the day has no
  // entry.
  user.SetCurrentDate(QDateOf(day));
  udb::TUdbTable& journals = user.tblJournals;

  if (!writing) {
    const QString plain = user.JournalPlainText();
    // A record whose text is blank is reported the same way as a missing record, with exit 1.
    if (journals.IsEmpty() || plain.trimmed().isEmpty()) {
      context.Err << "quillory-cli: entry: no entry for " << dates.Print(day) << "\n";
      return ExitError;
    }
    context.Out << plain.toStdString();
    // The output always ends with a newline, so shell output stays line-aligned whether or not the
    // entry ended with one.
    if (!plain.endsWith(QLatin1Char('\n'))) context.Out << "\n";
    return ExitOk;
  }

  std::string rtf = text;
  if (!a.Has("--rtf")) {
    QTextDocument document;
    // Plain text goes through a document and the RTF writer, so what is stored is RTF in both
    // cases.
    document.setPlainText(QString::fromStdString(text));
    rtf = TRtfWriter::Write(document).toStdString();
  }
  // Emptiness is judged on the given text, not on the RTF, which is never empty even for blank
  // input.
  const bool empty = QString::fromStdString(text).trimmed().isEmpty();
  // Removing an entry that does not exist is a no-op that still succeeds.
  if (empty && journals.IsEmpty()) return ExitOk;
  // A day without a record gets a new one; an existing one is edited in place.
  if (journals.IsEmpty())
    journals.Append();
  else
    journals.Edit();
  journals.FieldByName("Text")->SetAsString(rtf);
  // The post happens even when the text is empty, so the day's marks are updated before the record
  // is deleted below.
  journals.Post();
  // The program keeps an emptied entry's record; here the entry goes, after
  // the post has taken the day's marks away as the program does.
  if (empty && !journals.IsEmpty()) journals.Delete();
  return ExitOk;
}

}  // namespace qcli
