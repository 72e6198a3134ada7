/*
 * Tests the database login dialog in three ways: the widgets Setup lays out, how the mode bits
 * enable and paint the fields and pick the focus, and what Execute writes back. Execute is called
 * through a udb::TUdbLoginPrompt reference, the way the engine calls it. A zero-delay timer fills
 * the fields and presses a button once the modal loop is running.
 */
#include "app/dlgDatabaseLogin.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// The colour a disabled field must show: the Window role, active group, of the palette Qt keeps
// for QMenu widgets.
QColor MenuColour() { return QApplication::palette("QMenu").color(QPalette::Active, QPalette::Window); }

TEST(UdbPasswordDialog, ShowsTheCaptionLabelsAndButtons) {
  TUdbPasswordDialog dialog;
  // Mode 3 sets both bits, so all three fields are enabled while the layout is checked; the texts
  // are left empty.
  dialog.Setup(QStringLiteral("journal.qy"), 3, {}, {}, {});
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Database Login - journal.qy"));
  const struct {
    const char* label;
    const char* text;
    QLineEdit* buddy;
  } labels[] = {{"lblDatabasePassword", "Database Password:", dialog.txtDatabasePassword},
                {"lblUserName", "User name:", dialog.txtUserName},
                {"lblUserPassword", "User Password:", dialog.txtUserPassword}};
  for (const auto& l : labels) {
    SCOPED_TRACE(l.label);
    auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(l.label));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QString::fromLatin1(l.text));
    EXPECT_EQ(label->buddy(), l.buddy);
    EXPECT_EQ(l.buddy->maxLength(), 40);
  }
  EXPECT_EQ(dialog.txtDatabasePassword->echoMode(), QLineEdit::Password);
  EXPECT_EQ(dialog.txtUserName->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(dialog.txtUserPassword->echoMode(), QLineEdit::Password);
  EXPECT_EQ(dialog.btnOK->text(), QStringLiteral("&OK"));
  EXPECT_TRUE(dialog.btnOK->isDefault());
  EXPECT_EQ(dialog.btnCancel->text(), QStringLiteral("Cancel"));

  // A 50-character key goes through the field's 40-character maxLength, so MasterKey reads back
  // only 40 characters.
  dialog.Setup({}, 3, QString(50, QLatin1Char('k')), {}, {});
  EXPECT_EQ(dialog.MasterKey().size(), 40);
}

TEST(UdbPasswordDialog, TheModeEnablesFieldsAndChoosesTheFocus) {
  const struct {
    int mode;
    bool key, user;
    const char* focus;
  } cases[] = {{1, true, false, "txtDatabasePassword"},
               {2, false, true, "txtUserPassword"},
               {3, true, true, "txtDatabasePassword"}};
  // The check below can only tell the two apart when the style paints them differently.
  ASSERT_NE(MenuColour(), QApplication::palette("QLineEdit").color(QPalette::Active, QPalette::Base));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // A new dialog for each mode keeps one case's enabled state and focus from carrying into the
    // next.
    TUdbPasswordDialog dialog;
    dialog.Setup(QStringLiteral("db"), c.mode, {}, {}, {});
    EXPECT_EQ(dialog.txtDatabasePassword->isEnabled(), c.key);
    EXPECT_EQ(dialog.txtUserName->isEnabled(), c.user);
    EXPECT_EQ(dialog.txtUserPassword->isEnabled(), c.user);
    for (QLineEdit* edit : {dialog.txtDatabasePassword, dialog.txtUserName, dialog.txtUserPassword}) {
      SCOPED_TRACE(edit->objectName().toStdString());
      // A disabled field is read from the Disabled colour group, where EnableField's menu colour
      // must show. An enabled field must keep the application's Base colour for line edits.
      const QColor base = edit->palette().color(edit->isEnabled() ? QPalette::Active : QPalette::Disabled,
                                                QPalette::Base);
      if (!edit->isEnabled())
        EXPECT_EQ(base, MenuColour());
      else
        EXPECT_EQ(base, QApplication::palette(edit).color(QPalette::Active, QPalette::Base));
    }
    // Mode 2 leaves the database password disabled, so the focus falls to the user password; modes
    // 1 and 3 start on the database password.
    ASSERT_NE(dialog.focusWidget(), nullptr);
    EXPECT_EQ(dialog.focusWidget()->objectName(), QString::fromLatin1(c.focus));
  }
}

// Fills the dialog's fields and presses a button once it is shown modally.
void AnswerWhenShown(TUdbPasswordDialog& dialog, bool ok) {
  // The zero-delay timer fires only after Execute's modal loop has started, so the fields are
  // filled while the dialog is up. Passing the dialog as the context object drops the call if the
  // dialog is destroyed first.
  QTimer::singleShot(0, &dialog, [&dialog, ok] {
    dialog.txtDatabasePassword->setText(QStringLiteral("typed key"));
    dialog.txtUserName->setText(QStringLiteral("J\u00f6rg"));
    dialog.txtUserPassword->setText(QStringLiteral("typed pw"));
    (ok ? dialog.btnOK : dialog.btnCancel)->click();
  });
}

TEST(UdbPasswordDialog, ExecuteReturnsTheEnabledTextsOnOkAndNothingOnCancel) {
  TUdbPasswordDialog dialog;
  udb::TUdbLoginPrompt& prompt = dialog;

  // The old values show which arguments Execute overwrites on OK and which it leaves alone.
  std::string key = "old key", user = "old user", password = "old pw";
  AnswerWhenShown(dialog, true);
  ASSERT_TRUE(prompt.Execute("journal.qy", 3, key, user, password));
  EXPECT_EQ(key, "typed key");
  // The non-ASCII user name shows that the QString is converted to UTF-8 bytes on the way back.
  EXPECT_EQ(user, "J\xC3\xB6rg");  // UTF-8
  EXPECT_EQ(password, "typed pw");

  key = "kept key";
  AnswerWhenShown(dialog, true);
  // Mode 2 disables the database password, so the key keeps its value even though the timer typed
  // into that field; the user name and password are written again.
  ASSERT_TRUE(prompt.Execute("journal.qy", 2, key, user, password));
  EXPECT_EQ(key, "kept key");  // not asked: unchanged even though the field was typed into

  user = "before";
  AnswerWhenShown(dialog, false);
  // Cancel returns false and leaves every argument untouched, even with all fields enabled.
  EXPECT_FALSE(prompt.Execute("journal.qy", 3, key, user, password));
  EXPECT_EQ(user, "before");
  EXPECT_EQ(key, "kept key");
}

}  // namespace
