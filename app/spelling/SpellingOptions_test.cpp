/*
 * Round-trips the options through an INI file in a temporary folder, and checks that the dialog
 * both shows the given options and reports edited ones.
 */
#include "app/spelling/SpellingOptions.h"
#include "app/spelling/SpellingOptionsDialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QSettings>
#include <QTemporaryDir>

namespace {

TEST(SpellingOptionsTest, MissingKeysReadAsDefaultsAndSavedValuesComeBack) {
  QTemporaryDir temp;
  const QString path = temp.filePath("quillory.ini");
  {
    QSettings settings(path, QSettings::IniFormat);
    EXPECT_EQ(TSpellingOptions::Load(settings), TSpellingOptions());
    const TSpellingOptions changed{false, false, false};
    changed.Save(settings);
  }
  QSettings settings(path, QSettings::IniFormat);
  EXPECT_EQ(TSpellingOptions::Load(settings), (TSpellingOptions{false, false, false}));
  // Reads the raw key as well, confirming that Save writes under the expected key name.
  EXPECT_FALSE(settings.value("Spelling/LiveChecking").toBool());
}

TEST(SpellingOptionsTest, DialogShowsAndReturnsTheOptions) {
  const TSpellingOptions given{true, false, true};
  TfrmSpellingOptions dialog(given);
  EXPECT_EQ(dialog.windowTitle(), "Spelling Options");
  EXPECT_EQ(dialog.Options(), given);
  // Every box is set opposite to its given value, so a correct result proves Options() reads the
  // live state.
  dialog.findChild<QCheckBox*>("chkIgnoreUppercase")->setChecked(false);
  dialog.findChild<QCheckBox*>("chkIgnoreWithNumbers")->setChecked(true);
  dialog.findChild<QCheckBox*>("chkLiveChecking")->setChecked(false);
  EXPECT_EQ(dialog.Options(), (TSpellingOptions{false, true, false}));
}

} // namespace
