/*
 * Checks PasswordHash through its two public functions: the empty "no password" case, salted
 * Argon2id hashing with exact verification, and plain-text comparison of stored values that are
 * not hash strings.
 */
#include "app/PasswordHash.h"

#include <gtest/gtest.h>

namespace {

TEST(PasswordHashTest, EmptyPasswordIsStoredAsNoPasswordAndMatchesOnlyEmptyText) {
  EXPECT_TRUE(PasswordHash::Hash(QString()).isEmpty());
  EXPECT_TRUE(PasswordHash::Verify(QString(), QString()));
  EXPECT_FALSE(PasswordHash::Verify(QString(), QStringLiteral(" ")));
  EXPECT_FALSE(PasswordHash::Verify(QString(), QStringLiteral("x")));
}

// One password hashed twice covers the hash form, the salt and the exact
// comparison; every hash and every verification costs a deliberately slow
// Argon2id run, so the cases are few.
TEST(PasswordHashTest, HashIsSaltedArgon2idAndVerifiesExactly) {
  // The non-ASCII letter makes the password pass through UTF-8 conversion before hashing.
  const QString password = QStringLiteral("Gr\u00fcn See 42");
  const QString first = PasswordHash::Hash(password);
  const QString second = PasswordHash::Hash(password);

  EXPECT_TRUE(first.startsWith(QStringLiteral("$argon2id$"))) << first.toStdString();
  EXPECT_FALSE(first.contains(password));
  EXPECT_FALSE(first.contains(QStringLiteral("See")));
  // Two hashes of one password differ only because each call draws a fresh salt.
  EXPECT_NE(first, second) << "each hash has its own salt";

  // The second hash is checked with the right password and the first with the wrong ones, so each
  // hash is verified at least once.
  EXPECT_TRUE(PasswordHash::Verify(second, password));
  const struct {
    const char* Name;
    QString Typed;
  } wrong[] = {
      {"leading blank", QStringLiteral(" ") + password},
      {"trailing blank", password + QStringLiteral(" ")},
      {"other text", QStringLiteral("secret")},
  };
  for (const auto& c : wrong) {
    SCOPED_TRACE(c.Name);
    // Blanks are not trimmed, so a password with one extra space at either end must fail.
    EXPECT_FALSE(PasswordHash::Verify(first, c.Typed));
  }
}

TEST(PasswordHashTest, PlainLegacyValueComparesExactly) {
  EXPECT_TRUE(PasswordHash::Verify(QStringLiteral("Secret"), QStringLiteral("Secret")));
  EXPECT_FALSE(PasswordHash::Verify(QStringLiteral("Secret"), QStringLiteral("secret")));
  EXPECT_FALSE(PasswordHash::Verify(QStringLiteral("Secret"), QStringLiteral("Secret ")));
  // Unlike an empty stored value, a plain stored value never matches empty text.
  EXPECT_FALSE(PasswordHash::Verify(QStringLiteral("Secret"), QString()));
}

}  // namespace
