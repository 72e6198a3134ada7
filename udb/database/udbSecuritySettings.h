// Built-in security values of the engine, each overridable by a setting.
//
// Every build (and every process) that shares databases must see the same
// values: the default Blowfish key decides how the catalogue and strongly
// encrypted tables of a database connected without a master key are
// enciphered, and the default administrator password is the one the first
// "administrator" log-on stores.
//
//   value                          environment variable          built-in
//   default Blowfish key           QUILLORY_UDB_DEFAULT_KEY      14 ASCII characters
//   default administrator password QUILLORY_UDB_ADMIN_PASSWORD   six lower-case letters
//   fixed XOR key (udbFile.h)      QUILLORY_UDB_XOR_KEY          71 ASCII characters
//
// An environment variable that is unset or empty leaves the built-in value.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "udb/common/udbCrypto.h"  // UdbMaxMasterKeyLength

namespace udb {

// The login dialog's edit fields take at most this many characters.
constexpr int UdbLoginFieldMaxLength = 40;

// The key used when a database is connected without a master key; it then
// becomes the master key text. A setting longer than 56 bytes raises 0x2185
// ("TUdbDataBase.DefaultMasterKey") instead of being cut or ignored.
std::string UdbDefaultBlowfishKey();

// The password the first "administrator" log-on gives the administrator account.
std::string UdbDefaultAdministratorPassword();

// Refuses a master key the page cipher cannot use: longer than 56 bytes
// raises 0x2185 with `context` and "The master key is longer than 56
// characters". An empty key passes (the default key is used then).
void UdbCheckMasterKeyLength(std::string_view key, std::string_view context);

}  // namespace udb
