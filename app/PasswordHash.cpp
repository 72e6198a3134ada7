/*
 * Hashes with libsodium's crypto_pwhash_str at its interactive limits and verifies with
 * crypto_pwhash_str_verify, initialising libsodium once on first need. Stored values that do not
 * start with "$argon2" skip libsodium and are compared as plain text.
 */
#include "app/PasswordHash.h"

#include <sodium.h>

#include <stdexcept>

namespace PasswordHash {
namespace {

void EnsureSodium() {
  // sodium_init runs only once; a failed result is remembered, so every later call throws.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("The password hashing library could not be initialised");
}

bool LooksLikeHash(const QByteArray& stored) { return stored.startsWith("$argon2"); }

}  // namespace

QString Hash(const QString& password) {
  if (password.isEmpty()) return QString();
  EnsureSodium();
  const QByteArray utf8 = password.toUtf8();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                        crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw std::runtime_error("Not enough memory to hash the password");
  // The hash string is NUL-terminated ASCII, so reading it as Latin-1 keeps it unchanged.
  return QString::fromLatin1(out);
}

bool Verify(const QString& stored, const QString& typed) {
  // Tested before anything else, so an empty stored value never reaches libsodium.
  if (stored.isEmpty()) return typed.isEmpty();
  const QByteArray hash = stored.toLatin1();
  const QByteArray utf8 = typed.toUtf8();
  if (!LooksLikeHash(hash)) return stored == typed;
  EnsureSodium();
  return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size())) == 0;
}

}  // namespace PasswordHash
