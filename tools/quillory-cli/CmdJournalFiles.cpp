// backup and export: whole-journal commands, through the same modules as the
// program's File menu (JournalBackups, JournalEntries, JournalExport).
#include "tools/quillory-cli/CmdJournalFiles.h"

#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "app/AppSettings.h"
#include "app/JournalBackups.h"
#include "app/JournalEntries.h"
#include "app/JournalExport.h"
#include "app/PasswordHash.h"

namespace qcli {

const char* const BackupSynopsis = "backup JOURNAL [DIR]";
const char* const BackupDescription =
    "A consistent copy of JOURNAL, taken under the engine's read locks (a program\n"
    "saving at the same moment is waited for), into DIR, named\n"
    "\"<journal>-yyyyMMdd-HHmmss.qy\" after the local date and time; without DIR\n"
    "into the program's backups folder for the journal, where the newest\n"
    "backups are kept as the program keeps them ([Backup] Keep, default 10).\n"
    "Prints the copy's path. The copy is readable by its owner only.";

const char* const ExportSynopsis = "export JOURNAL (--md | --html | --pdf) OUT [--from D] [--to D]";
const char* const ExportDescription =
    "The entries from --from to --to (inclusive; default: all) written to OUT as\n"
    "Markdown, one HTML page (pictures embedded) or PDF: each entry under its\n"
    "date, its topics as headings. Needs the owner's password (see the global\n"
    "options). Prints the number of entries written.";

namespace {

// The environment variable is consulted only when no --password-file is given.
constexpr const char* kPasswordVariable = "QUILLORY_PASSWORD";

// The master key is looked up with an empty string argument and passed to the JournalEntries
// calls.
QString MasterKey() { return AppSettings::JournalMasterKey(QString()); }

std::string FirstLine(std::istream& in) {
  std::string line;
  std::getline(in, line);
  // A trailing CR is dropped, so a password file saved with CRLF line endings still matches.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string AskOnTerminal(const std::string& journal) {
  // The prompt goes to stderr, leaving stdout for the command's own output.
  std::cerr << "Password for " << journal << ": " << std::flush;
  termios old{};
  // Echo is only switched off when stdin is a terminal; tcgetattr fails otherwise and the line is
  // read as it is.
  const bool tty = ::tcgetattr(STDIN_FILENO, &old) == 0;
  if (tty) {
    termios quiet = old;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  const std::string line = FirstLine(std::cin);
  // The saved terminal settings are restored after reading, whether or not anything was typed.
  if (tty) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
  // The newline ends the prompt line, since the typed Enter was not echoed.
  std::cerr << "\n";
  return line;
}

// The day count is taken from 1899-12-30: 0 is 1899-12-30 and 45689 is 2025-02-01.
QDate DateOf(cal::TqkDay day) { return QDate(1899, 12, 30).addDays(day); }

void CheckJournalExists(const std::string& journal) {
  // isFile also rejects a directory given as JOURNAL.
  if (!QFileInfo(QString::fromStdString(journal)).isFile())
    throw std::runtime_error("no such journal file: " + journal);
}

}  // namespace

void UseApplicationNames() {
  // The name is replaced only when it is unset or is the executable's own; any other name set
  // earlier is kept.
  if (QCoreApplication::applicationName().isEmpty() ||
      QCoreApplication::applicationName() == QLatin1String("quillory-cli"))
    QCoreApplication::setApplicationName(QStringLiteral("Quillory"));
}

std::string ReadOwnerPassword(const TGlobalOptions& global) {
  if (!global.PasswordFile.empty()) {
    // With "-" the password is stdin's first line, and the rest of stdin stays unread for whoever
    // reads next.
    if (global.PasswordFile == "-") return FirstLine(std::cin);
    std::ifstream file(global.PasswordFile);
    if (!file) throw std::runtime_error("cannot read the password file " + global.PasswordFile);
    return FirstLine(file);
  }
  if (const char* env = std::getenv(kPasswordVariable)) return env;
  // The terminal prompt is the last resort and is only shown when stdin is a tty.
  if (::isatty(STDIN_FILENO)) return AskOnTerminal("the journal");
  // With no source at all the password is empty, which fails verification whenever the owner has
  // one.
  return {};
}

void CheckJournalPassword(const TGlobalOptions& global, const std::string& journal) {
  const QString stored = JournalEntries::OwnerPassword(QString::fromStdString(journal), MasterKey());
  if (stored.isEmpty()) return;
  const std::string typed = ReadOwnerPassword(global);
  // The typed text is checked against the stored hash, never compared as plain text.
  if (!PasswordHash::Verify(stored, QString::fromStdString(typed)))
    throw std::runtime_error("wrong password for " + journal);
}

int RunBackup(const TCliContext& context, const std::vector<std::string>& args) {
  const TCommandArgs a(args, {});
  // backup takes one or two positionals: JOURNAL and an optional DIR.
  if (a.Positionals().empty() || a.Positionals().size() > 2)
    throw EUsageError("backup takes JOURNAL and an optional DIR");
  const std::string& journal = a.Positionals()[0];
  // The journal's existence is checked before any folder is worked out or created.
  CheckJournalExists(journal);
  UseApplicationNames();
  const QString path = QString::fromStdString(journal);
  const bool ownFolder = a.Positionals().size() == 1;
  const QString folder = ownFolder ? JournalBackups::FolderFor(path, JournalBackups::DefaultRoot())
                                   : QString::fromStdString(a.Positionals()[1]);
  // Only the program's own folder is rotated: a folder the user names is theirs.
  const int keep = ownFolder ? JournalBackups::KeepSetting(QString()) : 0;
  // The current local time is passed to Take, which names the copy after it as the description
  // gives.
  const QString copy = JournalBackups::Take(path, folder, keep, QDateTime::currentDateTime());
  context.Out << QFileInfo(copy).absoluteFilePath().toStdString() << "\n";
  return ExitOk;
}

int RunExport(const TCliContext& context, const std::vector<std::string>& args) {
  const TCommandArgs a(args, {"--from", "--to"}, {"--md", "--html", "--pdf"});
  a.ExpectPositionals(2, "JOURNAL and OUT");
  int formats = 0;
  JournalExport::TFormat format = JournalExport::TFormat::Markdown;
  // Each flag both counts and sets the format; the count catches both zero flags and several
  // flags.
  if (a.Has("--md")) ++formats, format = JournalExport::TFormat::Markdown;
  if (a.Has("--html")) ++formats, format = JournalExport::TFormat::Html;
  if (a.Has("--pdf")) ++formats, format = JournalExport::TFormat::Pdf;
  if (formats != 1) throw EUsageError("give exactly one of --md, --html and --pdf");
  const TDateFormat dates = context.Dates();
  // A default QDate is invalid, and an invalid bound leaves that end of the range open.
  QDate from, to;
  if (a.Has("--from")) from = DateOf(dates.Parse(a.Value("--from"), "--from"));
  if (a.Has("--to")) to = DateOf(dates.Parse(a.Value("--to"), "--to"));
  // The order is only checked when both bounds were given.
  if (from.isValid() && to.isValid() && to < from) throw EUsageError("--to lies before --from");

  const std::string& journal = a.Positionals()[0];
  const std::string& out = a.Positionals()[1];
  CheckJournalExists(journal);
  // The password is checked before the GUI is started and before OUT is written, so a refusal
  // leaves no output file.
  CheckJournalPassword(context.Global, journal);

  // Text layout (fonts, pictures, the PDF) needs a GUI application; a
  // terminal has no display, so the offscreen platform unless one is chosen.
  std::unique_ptr<QGuiApplication> gui;
  // A QGuiApplication is created only if no application object exists yet; one made earlier is
  // used as it is.
  if (QCoreApplication::instance() == nullptr) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // argc and argv are static because Qt requires them to stay valid for the application object's
    // whole life.
    static int argc = 1;
    static char name[] = "quillory-cli";
    static char* argv[] = {name, nullptr};
    // gui is destroyed when RunExport returns, after the export has been written.
    gui = std::make_unique<QGuiApplication>(argc, argv);
  }
  const QString path = QString::fromStdString(journal);
  const QList<TJournalEntry> entries = JournalEntries::Read(path, MasterKey(), from, to);
  QString error;
  // The journal's file name without its extension is passed to Write along with the entries.
  if (!JournalExport::Write(entries, format, QString::fromStdString(out), QFileInfo(path).completeBaseName(), &error))
    throw std::runtime_error("cannot write " + out + ": " + error.toStdString());
  // The count is also the exit check in the tests: "2 entries" and "1 entry" follow
  // entries.size().
  context.Out << entries.size() << (entries.size() == 1 ? " entry" : " entries") << " written to " << out << "\n";
  return ExitOk;
}

}  // namespace qcli
