/*
 * Supplies the engine's built-in default Blowfish key and default administrator password, letting
 * a non-empty environment variable replace each. The key is length-checked against the master-key
 * limit and then passed to the crypto layer on every call, while the password is returned as read.
 */
#include "udb/database/udbSecuritySettings.h"

#include <cstdlib>

#include "udb/common/udbCommon.h"
#include "udb/common/udbCrypto.h"

namespace udb {

namespace {

// Changing either value makes databases written with the old one unreadable
// (the key) or changes what a first administrator log-on stores (the password).
constexpr char kBuiltInBlowfishKey[] = "QuilloryUdbKey";
static_assert(sizeof(kBuiltInBlowfishKey) - 1 == 14, "the default Blowfish key has 14 characters");
constexpr char kBuiltInAdministratorPassword[] = "secret";
static_assert(sizeof(kBuiltInAdministratorPassword) - 1 == 6,
              "the default administrator password has six letters");

// A variable that is unset (null from getenv) and one set to the empty string both fall back to
// the built-in text, so a setting can replace a value but never clear it.
std::string Setting(const char* variable, const char* builtIn) {
  const char* value = std::getenv(variable);
  if (value != nullptr && *value != '\0') return value;
  return builtIn;
}

}  // namespace

std::string UdbDefaultBlowfishKey() {
  std::string key = Setting("QUILLORY_UDB_DEFAULT_KEY", kBuiltInBlowfishKey);
  // The check comes before UdbSetPublicBlowfishKey, so an over-long setting raises before it is
  // passed to the crypto layer or returned.
  UdbCheckMasterKeyLength(key, "TUdbDataBase.DefaultMasterKey");
  UdbSetPublicBlowfishKey(key);
  return key;
}

std::string UdbDefaultAdministratorPassword() {
  return Setting("QUILLORY_UDB_ADMIN_PASSWORD", kBuiltInAdministratorPassword);
}

void UdbCheckMasterKeyLength(std::string_view key, std::string_view context) {
  // size() counts bytes, not characters, and a key of exactly UdbMaxMasterKeyLength bytes passes;
  // only longer keys raise.
  if (key.size() > UdbMaxMasterKeyLength)
    UdbRaiseFmt(UdbErr::InternalError, context, "The master key is longer than %d characters",
                static_cast<int>(UdbMaxMasterKeyLength));
}

}  // namespace udb
