#pragma once
// TJournalModules: the one owner of the four data modules of a main window.
// Each module gets the modules it works on in its constructor, pointing down
// only:
//
//   TdmWPActions   editor commands      uses TdmUser, TdmOptions
//   TdmUser        the journal's tables uses TdmMain, TdmOptions
//   TdmOptions     the options record   (its table is lent by TdmUser)
//   TdmMain        the connection       opens TdmUser's tables through
//                                       IJournalTables
//
// What goes up (an entry modified, the entry's editing state, the journal
// record moved, a file opened) is sent as signals. The modules are created in
// the order above from the bottom (TdmMain, TdmOptions, TdmUser,
// TdmWPActions) and freed in the reverse order.
#include <QString>

#include <memory>

class TdmMain;
class TdmOptions;
class TdmUser;
class TdmWPActions;

class TJournalModules {
public:
  // `appDir` is the program folder (TdmMain::AppDir).
  // REQUIRES: no other data module exists (each is a process-wide singleton).
  explicit TJournalModules(const QString& appDir);
  // Frees TdmWPActions, TdmUser, TdmOptions, TdmMain (an open journal closes
  // with TdmUser's and TdmMain's destructors).
  ~TJournalModules();
  TJournalModules(const TJournalModules&) = delete;
  TJournalModules& operator=(const TJournalModules&) = delete;

  TdmMain& Main() const { return *FMain; }
  TdmOptions& Options() const { return *FOptions; }
  TdmUser& User() const { return *FUser; }
  TdmWPActions& WPActions() const { return *FWPActions; }

private:
  std::unique_ptr<TdmMain> FMain;
  std::unique_ptr<TdmOptions> FOptions;
  std::unique_ptr<TdmUser> FUser;
  std::unique_ptr<TdmWPActions> FWPActions;
};
