/*
 * Checks words and suggests corrections with a Hunspell dictionary, adding options, a session
 * ignore list and learned words kept in a user dictionary file. The constructor checks that both
 * dictionary files can be read. If not, it leaves FHunspell null and sets FErrorText, and queries
 * then treat every word as correct or return nothing. Words are normalized before each lookup and
 * converted by THunspell into the dictionary's character set. IsCorrect tries the options first,
 * then the ignore and learned lists, then Hunspell, and Changed is emitted when those answers may
 * differ.
 */
#include "app/spelling/SpellChecker.h"

#include "app/spelling/SuggestionRank.h"

#include "app/spelling/SpellingPaths.h"

#include <hunspell/hunspell.hxx>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>
#include <string>

namespace {

// The form words take in the ignore and learned lists and in the dictionary.
QString Normalized(const QString& word) {
  QString result = word;
  // The apostrophe-like characters U+2019 and U+02BC become the ASCII one, so both spellings of a
  // word share one key.
  result.replace(QChar(0x2019), QLatin1Char('\''));
  result.replace(QChar(0x02BC), QLatin1Char('\''));
  return result;
}

// The word needs at least one letter and no lowercase or title-case letter: "ABC1" qualifies,
// "123" and "Abc" do not.
bool IsAllUppercase(const QString& word) {
  bool hasLetter = false;
  for (QChar c : word) {
    if (!c.isLetter()) continue;
    hasLetter = true;
    if (c.isLower() || c.isTitleCase()) return false;
  }
  return hasLetter;
}

bool HasDigit(const QString& word) {
  for (QChar c : word)
    if (c.isDigit()) return true;
  return false;
}

// Hunspell names ISO 8859 sets "ISO8859-n"; Qt (and ICU) want "ISO-8859-n".
QByteArray QtEncodingName(const char* hunspellName) {
  QByteArray name = QByteArray(hunspellName ? hunspellName : "").trimmed().toUpper();
  // Example: "iso8859-15" becomes "ISO8859-15" and then "ISO-8859-15". Other names, such as
  // "UTF-8", pass through upper-cased.
  if (name.startsWith("ISO8859")) name.insert(3, '-');
  if (name.isEmpty()) name = "ISO-8859-1";  // Hunspell's own default
  return name;
}

} // namespace

struct TSpellChecker::THunspell {
  THunspell(const QString& aff, const QString& dic)
      : Speller(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData()) {
    const QByteArray name = QtEncodingName(Speller.get_dic_encoding());
    // Both spellings count as UTF-8, which is converted with QString's own UTF-8 functions.
    IsUtf8 = name == "UTF-8" || name == "UTF8";
    if (!IsUtf8) {
      Encoder = QStringEncoder(name.constData(), QStringConverter::Flag::Stateless);
      Decoder = QStringDecoder(name.constData(), QStringConverter::Flag::Stateless);
      if (!Encoder.isValid() || !Decoder.isValid()) {  // no converter for that set: Latin-1 is the usual one
        Encoder = QStringEncoder(QStringConverter::Latin1, QStringConverter::Flag::Stateless);
        Decoder = QStringDecoder(QStringConverter::Latin1, QStringConverter::Flag::Stateless);
      }
    }
  }

  // `word` in the dictionary's set; nothing when the set cannot express it.
  std::optional<std::string> Encode(const QString& word) {
    if (IsUtf8) return word.toStdString();
    Encoder.resetState();
    const QByteArray bytes = Encoder.encode(word);
    // A character the set cannot encode makes the whole word unencodable. Callers then reject the
    // word and give no suggestions for it.
    if (Encoder.hasError()) return std::nullopt;
    return bytes.toStdString();
  }

  QString Decode(const std::string& bytes) {
    if (IsUtf8) return QString::fromStdString(bytes);
    Decoder.resetState();
    return Decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
  }

  Hunspell Speller;
  bool IsUtf8 = true;
  QStringEncoder Encoder;
  QStringDecoder Decoder;
};

TSpellCheckerConfig TSpellCheckerConfig::System() {
  const SpellingPaths::TFilePair files =
      SpellingPaths::FindHunspellDictionary(SpellingPaths::DefaultDictionaryFolders());
  return {files.First, files.Second, SpellingPaths::DefaultUserDictionaryPath()};
}

TSpellChecker::TSpellChecker(const TSpellCheckerConfig& config, QObject* parent)
    : QObject(parent), FConfig(config) {
  // FHunspell stays null here, so IsAvailable() is false.
  if (config.AffixPath.isEmpty() || config.DictionaryPath.isEmpty()) {
    FErrorText = tr("Spell checking is not available: no dictionary was found.");
    return;
  }
  for (const QString& path : {config.AffixPath, config.DictionaryPath}) {
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
      FErrorText = tr("Spell checking is not available: the dictionary file \"%1\" cannot be read.")
                       .arg(QDir::toNativeSeparators(path));
      return;
    }
  }
  // Hunspell is created only when both paths are readable regular files, and the user dictionary
  // is loaded into it at once.
  FHunspell = std::make_unique<THunspell>(config.AffixPath, config.DictionaryPath);
  LoadUserDictionary();
}

TSpellChecker::~TSpellChecker() = default;

bool TSpellChecker::IsAvailable() const {
  return FHunspell != nullptr;
}

void TSpellChecker::SetOptions(const TSpellingOptions& options) {
  // Changed is emitted only when an option that IsCorrect reads has changed.
  const bool rulesChanged = options.IgnoreUppercase != FOptions.IgnoreUppercase ||
                            options.IgnoreWithNumbers != FOptions.IgnoreWithNumbers;
  FOptions = options;
  if (rulesChanged) emit Changed();
}

// Requires FHunspell; its caller IsCorrect checks for it first.
bool TSpellChecker::DictionaryAccepts(const QString& word) const {
  const std::optional<std::string> encoded = FHunspell->Encode(word);
  return encoded && FHunspell->Speller.spell(*encoded);
}

bool TSpellChecker::IsCorrect(const QString& word) const {
  // Without a dictionary nothing is flagged, and an empty word is never misspelled.
  if (!FHunspell || word.isEmpty()) return true;
  if (FOptions.IgnoreUppercase && IsAllUppercase(word)) return true;
  if (FOptions.IgnoreWithNumbers && HasDigit(word)) return true;
  const QString key = Normalized(word);
  if (FIgnored.contains(key) || FLearnedSet.contains(key)) return true;
  return DictionaryAccepts(key);
}

QStringList TSpellChecker::Suggestions(const QString& word, int maxCount) const {
  QStringList result;
  if (!FHunspell || word.isEmpty() || maxCount == 0) return result;
  const std::optional<std::string> encoded = FHunspell->Encode(Normalized(word));
  if (!encoded) return result;
  for (const std::string& suggestion : FHunspell->Speller.suggest(*encoded)) result << FHunspell->Decode(suggestion);
  // The closest edit of the typed word first (SuggestionRank.h).
  result = SpellingRank::Ranked(word, result);
  // The cap applies after ranking, so the best-ranked suggestions are the ones kept. A negative
  // maxCount means no cap.
  if (maxCount > 0 && result.size() > maxCount) result = result.mid(0, maxCount);
  return result;
}

bool TSpellChecker::Learn(const QString& word) {
  if (!FHunspell) return false;
  const QString key = Normalized(word.trimmed());
  // The user dictionary holds one word per line, so a word with a line break is refused.
  if (key.isEmpty() || key.contains(QLatin1Char('\n')) || key.contains(QLatin1Char('\r'))) return false;
  // A known word counts as learned without being written a second time.
  if (FLearnedSet.contains(key)) return true;
  FLearned << key;
  FLearnedSet.insert(key);
  // A word the dictionary's set cannot encode is kept only in the learned list, which IsCorrect
  // checks before Hunspell.
  if (const auto encoded = FHunspell->Encode(key)) FHunspell->Speller.add(*encoded);
  const bool saved = AppendToUserDictionary(key);
  emit Changed();
  // The word stays learned for the session even when saving fails; the return value and ErrorText
  // report the failure.
  return saved;
}

void TSpellChecker::IgnoreAll(const QString& word) {
  const QString key = Normalized(word);
  // Ignored words are kept in memory only and never saved.
  if (key.isEmpty() || FIgnored.contains(key)) return;
  FIgnored.insert(key);
  emit Changed();
}

bool TSpellChecker::IsIgnored(const QString& word) const {
  return FIgnored.contains(Normalized(word));
}

void TSpellChecker::LoadUserDictionary() {
  if (FConfig.UserDictionaryPath.isEmpty()) return;
  QFile file(FConfig.UserDictionaryPath);
  if (!file.exists()) return;
  // A missing file is normal. An unreadable one sets ErrorText but leaves the checker available.
  if (!file.open(QIODevice::ReadOnly)) {
    FErrorText = tr("The user dictionary \"%1\" cannot be read.")
                     .arg(QDir::toNativeSeparators(FConfig.UserDictionaryPath));
    return;
  }
  const QString text = QString::fromUtf8(file.readAll());
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    // Trimming also drops the \r of Windows line ends; empty lines and duplicates are skipped.
    const QString key = Normalized(line.trimmed());
    if (key.isEmpty() || FLearnedSet.contains(key)) continue;
    FLearned << key;
    FLearnedSet.insert(key);
    if (const auto encoded = FHunspell->Encode(key)) FHunspell->Speller.add(*encoded);
  }
}

bool TSpellChecker::AppendToUserDictionary(const QString& word) {
  // With no path there is nothing to save, which counts as success.
  if (FConfig.UserDictionaryPath.isEmpty()) return true;
  const QFileInfo info(FConfig.UserDictionaryPath);
  QFile file(FConfig.UserDictionaryPath);
  // ReadWrite with Append lets the last byte be read while writes still go to the end of the file.
  bool ok = QDir().mkpath(info.absolutePath()) && file.open(QIODevice::ReadWrite | QIODevice::Append);
  if (ok) {
    // A file edited by hand may lack its last line break.
    QByteArray bytes;
    // Example: a file holding "alpha" with no final break gets "\nQillory\n" appended.
    if (file.size() > 0 && file.seek(file.size() - 1) && file.read(1) != "\n") bytes += '\n';
    bytes += word.toUtf8() + '\n';
    // A short write or a failed flush counts as failure.
    ok = file.write(bytes) == bytes.size() && file.flush();
  }
  if (!ok) {
    FErrorText = tr("The word \"%1\" could not be saved to the user dictionary \"%2\".")
                     .arg(word, QDir::toNativeSeparators(FConfig.UserDictionaryPath));
  }
  return ok;
}
