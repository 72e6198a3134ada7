// A consistent copy of a database file, taken while other connections may
// have it open.
//
// The source is opened shared and read-only; the read lock of every table
// and then the header read lock are taken (the order the integrity check
// uses), so no connection can be half-way through a write while the pages
// are copied. The copy is written under a temporary name beside the target
// (created with owner-only permissions, 0600), flushed to disk and renamed
// over the target only when every page is in it: a failed backup leaves no
// file behind and never a partial one under the target's name.
#pragma once

#include <cstdint>
#include <string>

namespace udb {

struct TBackupOptions {
  // Lock attempts and the wait between them; a writer that holds its lock
  // longer makes the backup fail with the lock error (nothing is copied).
  int LockRetryMaximum = 10;
  int LockRetryInterval = 200;
};

// Copies `source` to `target` (replacing an existing target). Returns the
// number of bytes copied. Raises the engine error: a missing source (0x2B02),
// a lock that cannot be had (0x2809), a target that cannot be created or
// written (0x210B / 0x2402).
std::int64_t UdbBackupDatabase(const std::string& source, const std::string& target,
                               const TBackupOptions& options = {});

}  // namespace udb
