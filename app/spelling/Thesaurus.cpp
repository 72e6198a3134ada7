/*
 * Wraps a MyThes index and data pair: the constructor checks that both files are readable before
 * loading, and a TMyThes holds the library object together with an encoder and decoder for the
 * thesaurus's declared encoding. Lookup encodes the word, calls the library, decodes each entry's
 * definition and synonyms, splits off the part of speech and relation tails, and frees the
 * library's entries. It tries the word as given, then lower-cased, stopping at the first candidate
 * with meanings. When FThes is null, every lookup returns an empty list.
 */
#include "app/spelling/Thesaurus.h"

#include "app/spelling/SpellingPaths.h"

#include <cstdio>  // mythes.hxx uses FILE without including it
#include <mythes.hxx>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>

namespace {

// "blessed (similar term)" -> {"blessed", "similar term"}.
TThesaurusSynonym ParseTerm(const QString& raw) {
  const QString term = raw.trimmed();
  if (term.endsWith(QLatin1Char(')'))) {
    const int open = term.lastIndexOf(QLatin1Char('('));
    // open > 0 keeps a term that is only "(x)" whole; mid takes what lies between the last '(' and
    // the final ')', so "put (generic term)" (open 4, size 18) gives "put" and the 12 characters
    // "generic term".
    if (open > 0) return {term.left(open).trimmed(), term.mid(open + 1, term.size() - open - 2).trimmed()};
  }
  return {term, QString()};
}

// MyThes's encoding names as Qt knows them ("ISO8859-1" -> "ISO-8859-1").
QByteArray QtEncodingName(const char* name) {
  QByteArray result = QByteArray(name ? name : "").trimmed().toUpper();
  // Inserting at index 3 turns "ISO8859-1" into "ISO-8859-1".
  if (result.startsWith("ISO8859")) result.insert(3, '-');
  // A null or blank encoding name is treated as ISO-8859-1.
  if (result.isEmpty()) result = "ISO-8859-1";
  return result;
}

} // namespace

QString TThesaurusSynonym::DisplayText() const {
  return Relation.isEmpty() ? Text : Text + QStringLiteral(" (") + Relation + QLatin1Char(')');
}

QString TThesaurusMeaning::DisplayText() const {
  return PartOfSpeech.isEmpty() ? Definition : QLatin1Char('(') + PartOfSpeech + QStringLiteral(") ") + Definition;
}

struct TThesaurus::TMyThes {
  TMyThes(const QString& idx, const QString& dat)
      : Thes(QFile::encodeName(idx).constData(), QFile::encodeName(dat).constData()) {
    const QByteArray name = QtEncodingName(Thes.get_th_encoding());
    // For UTF-8, the converters are skipped in favour of Qt's direct UTF-8 functions.
    IsUtf8 = name == "UTF-8" || name == "UTF8";
    if (!IsUtf8) {
      Encoder = QStringEncoder(name.constData(), QStringConverter::Flag::Stateless);
      Decoder = QStringDecoder(name.constData(), QStringConverter::Flag::Stateless);
      // An encoding name Qt does not know falls back to Latin-1 rather than leaving invalid
      // converters.
      if (!Encoder.isValid() || !Decoder.isValid()) {
        Encoder = QStringEncoder(QStringConverter::Latin1, QStringConverter::Flag::Stateless);
        Decoder = QStringDecoder(QStringConverter::Latin1, QStringConverter::Flag::Stateless);
      }
    }
  }

  std::optional<QByteArray> Encode(const QString& text) {
    if (IsUtf8) return text.toUtf8();
    // resetState clears any error left by an earlier call, so hasError reflects this text only.
    Encoder.resetState();
    QByteArray bytes = Encoder.encode(text);
    // A word that cannot be written in the thesaurus encoding cannot be in it, so the caller skips
    // it.
    if (Encoder.hasError()) return std::nullopt;
    return bytes;
  }

  QString Decode(const char* text) {
    if (!text) return QString();
    if (IsUtf8) return QString::fromUtf8(text);
    Decoder.resetState();
    return Decoder.decode(QByteArrayView(text));
  }

  MyThes Thes;
  bool IsUtf8 = true;
  QStringEncoder Encoder;
  QStringDecoder Decoder;
};

TThesaurus::TThesaurus(const QString& indexPath, const QString& dataPath) {
  if (indexPath.isEmpty() || dataPath.isEmpty()) {
    FErrorText = tr("The thesaurus is not available: no thesaurus was found.");
    return;
  }
  for (const QString& path : {indexPath, dataPath}) {
    const QFileInfo info(path);
    // Checked up front so that the error text names the unreadable file; MyThes is built only
    // after both files pass.
    if (!info.isFile() || !info.isReadable()) {
      FErrorText = tr("The thesaurus is not available: the file \"%1\" cannot be read.")
                       .arg(QDir::toNativeSeparators(path));
      return;
    }
  }
  FThes = std::make_unique<TMyThes>(indexPath, dataPath);
}

TThesaurus::~TThesaurus() = default;

std::unique_ptr<TThesaurus> TThesaurus::System() {
  const SpellingPaths::TFilePair files = SpellingPaths::FindThesaurus(SpellingPaths::DefaultDictionaryFolders());
  return std::make_unique<TThesaurus>(files.First, files.Second);
}

bool TThesaurus::IsAvailable() const {
  return FThes != nullptr;
}

QList<TThesaurusMeaning> TThesaurus::Lookup(const QString& word) const {
  QList<TThesaurusMeaning> meanings;
  if (!FThes) return meanings;
  const QString trimmed = word.trimmed();
  if (trimmed.isEmpty()) return meanings;
  QStringList candidates{trimmed};
  // Adds the lower-case form only when it differs, so "Happy" is tried as "Happy" and then
  // "happy", while "happy" is tried once.
  if (trimmed.toLower() != trimmed) candidates << trimmed.toLower();
  for (const QString& candidate : candidates) {
    const std::optional<QByteArray> key = FThes->Encode(candidate);
    // Keys at or above MAX_WD_LEN bytes are skipped before they reach the library.
    if (!key || key->size() >= MAX_WD_LEN) continue;
    mentry* entries = nullptr;
    const int count = FThes->Thes.Lookup(key->constData(), int(key->size()), &entries);
    for (int i = 0; i < count; ++i) {
      const mentry& entry = entries[i];
      TThesaurusMeaning meaning;
      // defn is "(pos) head word (relation)".
      QString definition = FThes->Decode(entry.defn).trimmed();
      // Splits a leading "(adj)" off the definition; without a closing ')' the text stays whole.
      if (definition.startsWith(QLatin1Char('('))) {
        const int close = definition.indexOf(QLatin1Char(')'));
        if (close > 0) {
          meaning.PartOfSpeech = definition.mid(1, close - 1).trimmed();
          definition = definition.mid(close + 1).trimmed();
        }
      }
      // Definition keeps only the head word; its relation tail is dropped.
      meaning.Definition = ParseTerm(definition).Text;
      for (int j = 0; j < entry.count; ++j) {
        const TThesaurusSynonym synonym = ParseTerm(FThes->Decode(entry.psyns[j]));
        if (!synonym.Text.isEmpty()) meaning.Synonyms << synonym;
      }
      meanings << meaning;
    }
    // The library allocates the entries; they are released only when count is positive, after
    // every entry has been copied into QStrings.
    if (count > 0) FThes->Thes.CleanUpAfterLookup(&entries, count);
    // Stops after the first candidate with meanings, so the lower-case form is tried only when the
    // given form finds nothing.
    if (!meanings.isEmpty()) break;
  }
  return meanings;
}
