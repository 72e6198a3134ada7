/*
 * Opens a journal file through the program's data modules, checks the owner's password, and wires
 * one planner resource, its services, fixed clock and database data action around it. The
 * constructor does all of this in a fixed order: application, file check, modules, open, password,
 * then the planner links. Load and LoadTasks fill the resource lists and record the loaded range,
 * which Shown then uses to decide whether a series master counts as one of its own occurrences.
 * The destructor detaches and clears the planner before closing the journal and releasing the
 * modules in reverse order. The password helpers take it from a file, standard input, the
 * environment or a terminal read without echo.
 */
#include "tools/quillory-cli/JournalSession.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include <termios.h>
#include <unistd.h>

#include "app/dMain.h"
#include "app/dOptions.h"
#include "app/dUser.h"
#include "calendar/model/qkRecurrence.h"
#include "calendar/model/qkTimeText.h"
#include "udb/common/udbCommon.h"

namespace qcli {

namespace {

// Drops a trailing '\r' so a password file saved with CRLF endings gives the same password; an
// empty file yields an empty string, not nullopt.
std::string FirstLine(std::istream& in) {
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Reads a line from the terminal without echo; nullopt without a terminal.
std::optional<std::string> AskTerminal(const std::string& prompt) {
  // /dev/tty is opened directly so the prompt still works when standard input and output are
  // redirected.
  FILE* tty = std::fopen("/dev/tty", "r+");
  if (!tty) return std::nullopt;
  const int fd = fileno(tty);
  termios saved{};
  const bool isTerminal = tcgetattr(fd, &saved) == 0;
  if (!isTerminal) {
    std::fclose(tty);
    return std::nullopt;
  }
  std::fputs(prompt.c_str(), tty);
  std::fflush(tty);
  termios quiet = saved;
  // Echo is turned off for the read and the saved settings restored afterwards; TCSAFLUSH discards
  // input typed before the prompt, and the newline is written because the user's Enter was not
  // echoed.
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  tcsetattr(fd, TCSAFLUSH, &quiet);
  std::string line;
  for (int c; (c = std::fgetc(tty)) != EOF && c != '\n';) line += static_cast<char>(c);
  tcsetattr(fd, TCSAFLUSH, &saved);
  std::fputs("\n", tty);
  std::fclose(tty);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// The planner resource of `tasks` lists: its appointments are not loaded.
class TTasksOnlyResource : public cal::TqkJournalResource {
 public:
  using cal::TqkJournalResource::TqkJournalResource;
  cal::TqkAppointments* Appointments() const override { return nullptr; }
};

}  // namespace

// Precedence is the file, then the environment variable, then the terminal; a variable set to an
// empty string still counts and supplies an empty password.
std::optional<std::string> SuppliedPassword(const TCliContext& context, bool askTerminal) {
  const std::string& file = context.Global.PasswordFile;
  if (!file.empty()) {
    if (file == "-") return FirstLine(std::cin);
    std::ifstream in(file);
    if (!in) throw EJournalError("cannot read the password file " + file);
    return FirstLine(in);
  }
  if (const char* env = std::getenv("QUILLORY_PASSWORD")) return std::string(env);
  // AskTerminal itself gives nullopt when there is no terminal, and the caller decides what that
  // means.
  if (askTerminal) return AskTerminal("Password: ");
  return std::nullopt;
}

void EnsureApplication() {
  if (QCoreApplication::instance()) return;
  // Standard error carries the tool's own messages: Qt's notes about the
  // environment (no runtime folder, no display) stay out of it.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << message.toStdString() << "\n";
  });
  // Offscreen is chosen only when the user has not set a platform, so a value in the environment
  // is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // argc and argv are static because QGuiApplication keeps referring to them for its whole
  // lifetime, which here is the rest of the process.
  static int argc = 1;
  static char name[] = "quillory-cli";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  (void)app;
}

// One text per conflicting event, such as "Lunch" on D 12:30 (ID): the first five characters of
// the ISO time give HH:MM, the date part appears only when Dates was set, and an event of a series
// shows the series' id.
cal::TqkConflictAnswer TCliDialogs::ResolveConflicts(cal::TqkCustomEvent&,
                                                     const std::vector<cal::TqkCustomEvent*>& conflicts) {
  for (cal::TqkCustomEvent* e : conflicts) {
    QString text = QStringLiteral("\"%1\"").arg(e->Subject());
    if (Dates)
      text += QStringLiteral(" on %1 %2").arg(QString::fromStdString(Dates->Print(cal::DayOf(e->StartDate()))),
                                              QString::fromStdString(base::FormatIsoTime(e->StartDateTime())).left(5));
    const cal::TqkRecurrence* rec = e->Recurrence();
    text += QStringLiteral(" (%1)").arg(rec && !rec->EventID.isEmpty() ? rec->EventID : e->EventID());
    ConflictTexts.push_back(text);
  }
  return AllowConflicts ? cal::cfaCreateAnyway : cal::cfaDoNotCreate;
}

TJournalSession::TJournalSession(const TCliContext& context, const std::string& path, bool checkPassword)
    : FPath(path) {
  EnsureApplication();
  if (!QFileInfo(QString::fromStdString(path)).isFile()) throw EJournalError(path + ": no such journal file");
  FMain = std::make_unique<TdmMain>(QCoreApplication::applicationDirPath());
  FOptions = std::make_unique<TdmOptions>();
  FUser = std::make_unique<TdmUser>(*FMain, *FOptions);
  try {
    if (!FMain->OpenJournal(QString::fromStdString(path))) throw EJournalError(path + ": cannot be opened");
  } catch (const udb::EUdbDatabaseError& e) {
    throw EJournalError(path + ": not a journal file of this program, or damaged (" + e.what() + ")");
  }
  // If the empty password is accepted the journal has none, and nothing is asked for.
  if (checkPassword && !FUser->CheckPassword(QString())) {
    const std::optional<std::string> password = SuppliedPassword(context, true);
    if (!password)
      throw EJournalError(path + ": the journal has a password; give it with --password-file, "
                                 "$QUILLORY_PASSWORD or on a terminal");
    if (!FUser->CheckPassword(QString::fromStdString(*password)))
      throw EJournalError(path + ": wrong password");
  }

  // The planner, as the workspace has it.
  FDialogs.Dates = nullptr;
  const double now = base::Now();
  // The planner's clock is the context's Today plus the current time of day, held fixed for the
  // session.
  FClock.Set(static_cast<double>(context.Today()) + base::TimeOf(now));
  FServices.Prompt = &FPrompt;
  FServices.Clock = &FClock;
  FServices.Dialogs = &FDialogs;
  FUser->LinkPlannerAction(FAction);
  FResource = std::make_unique<cal::TqkJournalResource>(FUser->UserResourceId, QStringLiteral("Journal"));
  FResource->SetServices(FServices);
  FResource->SetDataAction(&FAction);
  FResources.Items.push_back(FResource.get());
  FAction.SetResources(&FResources);
}

// Detaches the data action from each resource before clearing its lists, then unlinks the resource
// list; a close error is swallowed because a destructor must not throw, and the user module goes
// before the options and main modules it was built from.
TJournalSession::~TJournalSession() {
  if (FTaskResource) {
    FTaskResource->SetDataAction(nullptr);
    FTaskResource->Tasks()->Clear();
  }
  FResource->SetDataAction(nullptr);
  FResource->Appointments()->Clear();
  FResource->Tasks()->Clear();
  FAction.SetResources(nullptr);
  try {
    if (FMain->IsJournalOpen()) FMain->CloseJournal();
  } catch (...) {
  }
  FUser.reset();
  FOptions.reset();
  FMain.reset();
}

// Records the range that Shown reads, then loads through the session's resource list.
void TJournalSession::Load(cal::TqkDay from, cal::TqkDay to) {
  FLoadedFrom = from;
  FLoadedTo = to;
  FAction.SetResources(&FResources);
  FAction.LoadData(&FResources, from, to);
}

// Each call replaces any earlier task resource and loads from the first calendar day, so the range
// Shown uses becomes FirstCalendarDay..to.
void TJournalSession::LoadTasks(cal::TqkDay to) {
  // A resource with the journal's id and no appointment list: the loader
  // makes its tasks only.
  FTaskResource = std::make_unique<TTasksOnlyResource>(FUser->UserResourceId, QStringLiteral("Journal"));
  FTaskResource->SetServices(FServices);
  FTaskResource->SetDataAction(&FAction);
  cal::TqkResourceList list;
  list.Items.push_back(FTaskResource.get());
  FAction.LoadData(&list, cal::FirstCalendarDay, to);
  FLoadedFrom = cal::FirstCalendarDay;
  FLoadedTo = to;
}

// Only a series master (its id equals the recurrence's) is filtered: with days 1..7 loaded, a
// master keyed on day 3 is hidden when day 3 is excepted or not among the recurrence dates in
// 1..7; other visible events always show.
bool TJournalSession::Shown(const cal::TqkCustomEvent& event) const {
  if (!event.Visible()) return false;
  const cal::TqkRecurrence* rec = event.Recurrence();
  if (!rec || rec->EventID != event.EventID()) return true;
  const cal::TqkDay day = cal::DayOf(event.KeyDateTime());
  if (rec->ExceptDates().Contains(day)) return false;
  return rec->RecurDatesIn(FLoadedFrom, FLoadedTo).Contains(day);
}

}  // namespace qcli
