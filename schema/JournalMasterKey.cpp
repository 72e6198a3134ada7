/*
 * Returns the journal master key: the environment variable's value when set and not empty,
 * otherwise the built-in default.
 */
#include "schema/JournalMasterKey.h"

#include <cstdlib>

namespace schema {

std::string DefaultJournalMasterKey() { return "Quillory journal file master key"; }

std::string JournalMasterKeyFromEnvironment() {
  const char* value = std::getenv(MasterKeyEnvironmentVariable);
  if (value && *value) return value;
  return DefaultJournalMasterKey();
}

}  // namespace schema
