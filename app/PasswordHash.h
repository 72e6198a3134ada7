#pragma once
// The owner's password as stored in the users record: a salted, slow hash in
// libsodium's password-hash string form (Argon2id, "$argon2id$v=19$..."), so
// that the journal file never holds the password itself. An empty stored
// value means "no password".
#include <QString>

namespace PasswordHash {

// The stored form of `password`: empty for an empty password, else a fresh
// hash (a new random salt each call). Throws std::runtime_error when the
// hashing library cannot allocate its working memory.
QString Hash(const QString& password);

// Whether `typed` matches the stored value: an empty stored value matches
// only the empty text; a hash is verified in constant time. A stored value
// that is not a hash string (a file written by an older program) is compared
// as plain text.
bool Verify(const QString& stored, const QString& typed);

}  // namespace PasswordHash
