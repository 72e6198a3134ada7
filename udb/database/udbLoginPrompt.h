// The login dialog as the engine sees it. The engine (udb/) has no user
// interface: the application implements this interface (a Qt dialog) and
// gives it to the database component, which asks through it at connection
// when no BeforeLogin handler is assigned.
#pragma once

#include <string>

namespace udb {

// Mode bits: which fields the dialog enables.
constexpr int UdbLoginAskMasterKey = 1;  // the database password (master key)
constexpr int UdbLoginAskUser = 2;       // the user name and user password

class TUdbLoginPrompt {
public:
  virtual ~TUdbLoginPrompt() = default;
  // Shows the modal dialog, caption "Database Login - <databaseFileName>".
  // The three texts come in as the current values and go out as typed (at
  // most 40 characters each); fields the mode does not enable are returned
  // unchanged. False when cancelled (the texts are then unchanged).
  virtual bool Execute(const std::string& databaseFileName, int mode, std::string& masterKey,
                       std::string& userName, std::string& password) = 0;
  // Shows a failed log-on's message in an error box.
  virtual void ShowError(const std::string& message) {}
};

}  // namespace udb
