/*
 * Reads and writes the three spelling flags under fixed settings keys, taking each default from a
 * default-constructed TSpellingOptions, so the defaults are defined in one place.
 */
#include "app/spelling/SpellingOptions.h"

#include <QSettings>

namespace {
// Key names are stored data: renaming one makes previously saved preferences read back as
// defaults.
const char* const kIgnoreUppercase = "Spelling/IgnoreUppercase";
const char* const kIgnoreWithNumbers = "Spelling/IgnoreWithNumbers";
const char* const kLiveChecking = "Spelling/LiveChecking";
} // namespace

TSpellingOptions TSpellingOptions::Load(QSettings& settings) {
  const TSpellingOptions defaults;
  TSpellingOptions options;
  options.IgnoreUppercase = settings.value(kIgnoreUppercase, defaults.IgnoreUppercase).toBool();
  options.IgnoreWithNumbers = settings.value(kIgnoreWithNumbers, defaults.IgnoreWithNumbers).toBool();
  options.LiveChecking = settings.value(kLiveChecking, defaults.LiveChecking).toBool();
  return options;
}

void TSpellingOptions::Save(QSettings& settings) const {
  settings.setValue(kIgnoreUppercase, IgnoreUppercase);
  settings.setValue(kIgnoreWithNumbers, IgnoreWithNumbers);
  settings.setValue(kLiveChecking, LiveChecking);
}
