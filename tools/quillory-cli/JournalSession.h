// A journal file opened by quillory-cli through the program's own data
// modules (TdmMain, TdmOptions, TdmUser), with the planner as the desktop
// program has it: the journal's resource, its appointments and tasks, and a
// database data action linked to the module's three field mappers.
//
// Opening: a missing, damaged or foreign file and a wrong password are
// EJournalError (exit 1) with a message for the user. The owner's password
// comes from --password-file, $QUILLORY_PASSWORD or the terminal (SuppliedPassword);
// a journal without a password needs none.
//
// Refusals (exit 3) are EPlannerRefusal: they are raised before anything is
// written, so a refused command leaves the file as it was.
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "calendar/model/qkClock.h"
#include "calendar/model/qkEventHost.h"
#include "calendar/model/qkPrompt.h"
#include "calendar/model/qkServices.h"
#include "calendar/persistence/qkDBDataAction.h"
#include "calendar/persistence/qkJournalResource.h"
#include "tools/quillory-cli/CliOptions.h"

class TdmMain;
class TdmOptions;
class TdmUser;

namespace qcli {

// An engine or file error in words; exit 1.
class EJournalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Refused by the planner's rules (a conflict, a read-only item, an unknown
// id); exit 3.
class EPlannerRefusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The owner's password as the user gives it: the first line of
// --password-file ("-": standard input), else $QUILLORY_PASSWORD, else, with
// `askTerminal` and a terminal at hand, typed there without echo.
std::optional<std::string> SuppliedPassword(const TCliContext& context, bool askTerminal);

// Creates the QGuiApplication (offscreen) the data modules need, once per
// process, unless the process has an application already.
void EnsureApplication();

// Messages of the model go to a list; questions are answered as the command
// set them up (No, and Cancel for choices, unless told otherwise).
class TCliPrompt : public cal::TqkPrompt {
 public:
  void Error(const QString& text, const QString&) override { Messages << text; }
  void Warning(const QString& text, const QString&) override { Messages << text; }
  void Information(const QString& text, const QString&) override { Messages << text; }
  bool Confirm(const QString& text, const QString&, cal::TqkPromptKind) override {
    Messages << text;
    return ConfirmAnswer;
  }
  int Choose(const QString&, const QString& text, const QStringList&, int) override {
    Messages << text;
    return ChoiceAnswer;
  }
  bool ConfirmAnswer = false;
  int ChoiceAnswer = -1;
  QStringList Messages;
};

// The dialogs of the editors: none is shown; a conflict of a new series is
// answered by --conflict (and remembered for the message).
class TCliDialogs : public cal::TqkNoDialogs {
 public:
  cal::TqkConflictAnswer ResolveConflicts(cal::TqkCustomEvent&,
                                          const std::vector<cal::TqkCustomEvent*>& conflicts) override;
  bool AllowConflicts = false;
  std::vector<QString> ConflictTexts;  // "Subject" on D HH:MM (ID)
  const TDateFormat* Dates = nullptr;
};

class TJournalSession {
 public:
  // Opens `path`; with `checkPassword` the owner's password is asked for
  // and checked.
  TJournalSession(const TCliContext& context, const std::string& path, bool checkPassword = true);
  ~TJournalSession();
  TJournalSession(const TJournalSession&) = delete;
  TJournalSession& operator=(const TJournalSession&) = delete;

  TdmUser& User() { return *FUser; }
  TdmMain& Main() { return *FMain; }
  const std::string& Path() const { return FPath; }

  // --- the planner ---
  cal::TqkDBDataAction& Action() { return FAction; }
  cal::TqkJournalResource& Resource() { return *FResource; }
  cal::TqkAppointments& Appointments() { return *FResource->Appointments(); }
  cal::TqkTasks& Tasks() { return *FResource->Tasks(); }
  TCliPrompt& Prompt() { return FPrompt; }
  TCliDialogs& Dialogs() { return FDialogs; }
  // Loads the events that overlap [from, to] (whole days, inclusive).
  void Load(cal::TqkDay from, cal::TqkDay to);
  // Loads only tasks: those due (or undated) up to `to`, into AllTasks().
  void LoadTasks(cal::TqkDay to);
  cal::TqkTasks& AllTasks() { return *FTaskResource->Tasks(); }

  // An appointment or task as listed: whether it shows on the loaded days.
  // A series' master that is not one of its own occurrences (its day is
  // excepted, or lies outside the loaded range) does not.
  bool Shown(const cal::TqkCustomEvent& event) const;

 private:
  std::string FPath;
  std::unique_ptr<TdmMain> FMain;
  std::unique_ptr<TdmOptions> FOptions;
  std::unique_ptr<TdmUser> FUser;
  TCliPrompt FPrompt;
  TCliDialogs FDialogs;
  cal::TqkFixedClock FClock;
  cal::TqkServices FServices;
  cal::TqkDBDataAction FAction;
  std::unique_ptr<cal::TqkJournalResource> FResource;
  std::unique_ptr<cal::TqkJournalResource> FTaskResource;
  cal::TqkResourceList FResources;
  cal::TqkDay FLoadedFrom = 0, FLoadedTo = 0;
};

}  // namespace qcli
