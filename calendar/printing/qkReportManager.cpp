/*
 * Converts the report definitions to and from an indented JSON document, and runs one definition
 * through the report engine. ToJson writes every definition in full. FromJson checks the root and
 * then reads each definition through the readers in the anonymous namespace; these throw EBadFile
 * on a wrong type, so one bad member rejects the whole document. SetFileName loads through
 * FromJson and records whether a file that opened held rejected content. Save uses that flag to
 * move such a file aside before QSaveFile writes the list. ExecuteReport works on a copy held in
 * FCurrent, which a scope guard clears on every exit, together with the engine's report.
 */
#include "calendar/printing/qkReportManager.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <exception>

#include "calendar/printing/qkReportEngine.h"

namespace cal {

namespace {

// Written as "Format" and compared exactly on reading: a document with any other value is refused
// as holding no definitions.
const char* const kFormat = "Quillory report definitions";
// FromJson refuses only a Version greater than this one.
constexpr int kVersion = 1;

struct TStyleName {
  TFontStyle Style;
  const char* Name;
};
// One table serves both directions: FontToJson writes names from it, and ReadFont accepts only
// these names. Its order is the order of the written list.
const TStyleName kStyleNames[] = {
    {fsBold, "Bold"}, {fsItalic, "Italic"}, {fsUnderline, "Underline"}, {fsStrikeOut, "StrikeOut"}};

// A damaged member: the whole file is refused.
struct EBadFile {
  // Carries the message up to FromJson, which hands it out as the error text.
  QString Text;
};

QJsonObject FontToJson(const TqkFont& font) {
  QJsonArray styles;
  for (const TStyleName& s : kStyleNames)
    if (font.Style() & s.Style) styles.append(QString::fromLatin1(s.Name));
  return QJsonObject{{"Name", font.Name()}, {"Size", font.Size()}, {"Color", font.Color()}, {"Style", styles}};
}

QJsonObject PosToJson(const TReportImagePos& pos) {
  return QJsonObject{
      {"Height", pos.Height}, {"Width", pos.Width}, {"Top", pos.Top}, {"Left", pos.Left}, {"Visible", pos.Visible}};
}

// Readers: a missing member keeps `value`; one of another type throws.
void Read(const QJsonObject& o, const char* name, QString& value) {
  const QJsonValue v = o.value(QLatin1String(name));
  if (v.isUndefined()) return;
  if (!v.isString()) throw EBadFile{QStringLiteral("\"%1\" is not a text").arg(QLatin1String(name))};
  value = v.toString();
}

void Read(const QJsonObject& o, const char* name, int& value) {
  const QJsonValue v = o.value(QLatin1String(name));
  if (v.isUndefined()) return;
  const double d = v.toDouble();
  // A JSON number is a double: 12 passes, while 12.5 or "12" throws.
  if (!v.isDouble() || d != static_cast<double>(static_cast<int>(d)))
    throw EBadFile{QStringLiteral("\"%1\" is not a whole number").arg(QLatin1String(name))};
  value = static_cast<int>(d);
}

void Read(const QJsonObject& o, const char* name, bool& value) {
  const QJsonValue v = o.value(QLatin1String(name));
  if (v.isUndefined()) return;
  if (!v.isBool()) throw EBadFile{QStringLiteral("\"%1\" is not true or false").arg(QLatin1String(name))};
  value = v.toBool();
}

QJsonObject Object(const QJsonObject& o, const char* name, bool& present) {
  const QJsonValue v = o.value(QLatin1String(name));
  present = !v.isUndefined();
  // An absent member gives an empty object with present false, and callers then return without
  // touching their value.
  if (!present) return QJsonObject();
  if (!v.isObject()) throw EBadFile{QStringLiteral("\"%1\" is not an object").arg(QLatin1String(name))};
  return v.toObject();
}

void ReadFont(const QJsonObject& o, const char* name, TqkFont& font) {
  bool present = false;
  const QJsonObject f = Object(o, name, present);
  if (!present) return;
  // Starts from the font's current values so absent members keep them. Every read goes to a local,
  // and font changes only after all members passed, so a throw leaves it as it was.
  QString face = font.Name();
  int size = font.Size();
  int color = font.Color();
  Read(f, "Name", face);
  Read(f, "Size", size);
  Read(f, "Color", color);
  TFontStyles style = font.Style();
  const QJsonValue v = f.value(QLatin1String("Style"));
  if (!v.isUndefined()) {
    if (!v.isArray()) throw EBadFile{QStringLiteral("\"Style\" is not a list")};
    // A present list replaces the style entirely: [] clears every style and is not merged with the
    // old one.
    style = 0;
    for (const QJsonValue& item : v.toArray()) {
      bool known = false;
      for (const TStyleName& s : kStyleNames)
        if (item.toString() == QLatin1String(s.Name)) {
          style |= s.Style;
          known = true;
        }
      // A repeated name is harmless, because it only ORs the same bit again.
      if (!known) throw EBadFile{QStringLiteral("unknown font style \"%1\"").arg(item.toString())};
    }
  }
  font.SetName(face);
  font.SetSize(size);
  font.SetColor(color);
  font.SetStyle(style);
}

void ReadPos(const QJsonObject& o, const char* name, TReportImagePos& pos) {
  bool present = false;
  const QJsonObject p = Object(o, name, present);
  if (!present) return;
  Read(p, "Height", pos.Height);
  Read(p, "Width", pos.Width);
  Read(p, "Top", pos.Top);
  Read(p, "Left", pos.Left);
  Read(p, "Visible", pos.Visible);
}

}  // namespace

QByteArray TqkReportManager::ToJson(const TqkReportDefs& defs) {
  QJsonArray items;
  for (int i = 0; i < defs.Count(); ++i) {
    const TqkReportDef& d = defs.Item(i);
    items.append(QJsonObject{
        {"ReportDisplayName", d.ReportDisplayName},
        {"ReportClassName", d.ReportClassName},
        {"Heading1", d.Heading1},
        {"Heading2", d.Heading2},
        {"Heading3", d.Heading3},
        {"Heading1Font", FontToJson(d.Heading1Font)},
        {"Heading2Font", FontToJson(d.Heading2Font)},
        {"Heading3Font", FontToJson(d.Heading3Font)},
        {"Footer1", d.Footer1},
        {"Footer2", d.Footer2},
        {"Footer3", d.Footer3},
        {"Footer1Font", FontToJson(d.Footer1Font)},
        {"Footer2Font", FontToJson(d.Footer2Font)},
        {"Footer3Font", FontToJson(d.Footer3Font)},
        {"DayViewPos", PosToJson(d.DayViewPos)},
        {"TaskGridPos", PosToJson(d.TaskGridPos)},
        {"MonthPos", PosToJson(d.MonthPos)},
        {"PlannerPos", PosToJson(d.PlannerPos)},
    });
  }
  // The root is, for example, {"Format": kFormat, "Version": 1, "ReportDefs": [...]}, with one
  // object per definition in list order.
  const QJsonObject root{{"Format", QString::fromLatin1(kFormat)}, {"Version", kVersion}, {"ReportDefs", items}};
  return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<TqkReportDefs> TqkReportManager::FromJson(const QByteArray& data, QString* error) {
  // Sets error only when the caller passed one, and answers an empty optional.
  auto fail = [error](const QString& text) {
    if (error) *error = text;
    return std::nullopt;
  };
  QJsonParseError parse;
  const QJsonDocument doc = QJsonDocument::fromJson(data, &parse);
  // The offset is the character position in data where parsing stopped.
  if (parse.error != QJsonParseError::NoError)
    return fail(QStringLiteral("%1 at character %2").arg(parse.errorString()).arg(parse.offset));
  if (!doc.isObject()) return fail(QStringLiteral("the file holds no report definitions"));
  const QJsonObject root = doc.object();
  if (root.value(QLatin1String("Format")).toString() != QLatin1String(kFormat))
    return fail(QStringLiteral("the file holds no report definitions"));
  // toInt(-1) makes a missing Version read as -1, which passes; only a number above kVersion is
  // refused.
  if (root.value(QLatin1String("Version")).toInt(-1) > kVersion)
    return fail(QStringLiteral("the file was written by a newer version of the program"));
  const QJsonValue list = root.value(QLatin1String("ReportDefs"));
  if (!list.isArray()) return fail(QStringLiteral("\"ReportDefs\" is not a list"));
  TqkReportDefs defs;
  try {
    int number = 0;
    for (const QJsonValue& item : list.toArray()) {
      ++number;
      // number counts from 1, so the first definition appears as "definition 1" in messages.
      if (!item.isObject()) throw EBadFile{QStringLiteral("definition %1 is not an object").arg(number)};
      const QJsonObject o = item.toObject();
      // The definition is added before reading so that absent members keep a new definition's
      // values. On any throw the whole defs is dropped.
      TqkReportDef& d = defs.Add();
      try {
        Read(o, "ReportDisplayName", d.ReportDisplayName);
        Read(o, "ReportClassName", d.ReportClassName);
        Read(o, "Heading1", d.Heading1);
        Read(o, "Heading2", d.Heading2);
        Read(o, "Heading3", d.Heading3);
        ReadFont(o, "Heading1Font", d.Heading1Font);
        ReadFont(o, "Heading2Font", d.Heading2Font);
        ReadFont(o, "Heading3Font", d.Heading3Font);
        Read(o, "Footer1", d.Footer1);
        Read(o, "Footer2", d.Footer2);
        Read(o, "Footer3", d.Footer3);
        ReadFont(o, "Footer1Font", d.Footer1Font);
        ReadFont(o, "Footer2Font", d.Footer2Font);
        ReadFont(o, "Footer3Font", d.Footer3Font);
        ReadPos(o, "DayViewPos", d.DayViewPos);
        ReadPos(o, "TaskGridPos", d.TaskGridPos);
        ReadPos(o, "MonthPos", d.MonthPos);
        ReadPos(o, "PlannerPos", d.PlannerPos);
      } catch (const EBadFile& bad) {
        // Adds the position to the message, for example "definition 2: \"Size\" is not a whole
        // number".
        throw EBadFile{QStringLiteral("definition %1: %2").arg(number).arg(bad.Text)};
      }
    }
  } catch (const EBadFile& bad) {
    return fail(bad.Text);
  }
  return defs;
}

bool TqkReportManager::SetFileName(const QString& fileName) {
  // The name and the flag change before reading. Save therefore targets the new path even when the
  // read fails, and a flag from an earlier file never carries over.
  FFileName = fileName;
  FFileDamaged = false;
  // A missing file is no error: there is no message and the definitions stay unchanged.
  if (fileName.isEmpty() || !QFileInfo::exists(fileName)) return false;
  QFile file(fileName);
  QString error;
  std::optional<TqkReportDefs> defs;
  if (!file.open(QIODevice::ReadOnly)) {
    error = file.errorString();
  } else {
    defs = FromJson(file.readAll(), &error);
  }
  if (!defs) {
    // isOpen is true only when opening succeeded, so the flag marks rejected content. A file that
    // could not be opened is not moved aside by Save.
    FFileDamaged = file.isOpen();  // unreadable is not damaged: nothing to keep
    Prompt().Error(QStringLiteral("The report definitions in \"%1\" could not be read (%2). "
                                  "The default definitions are used.")
                       .arg(QFileInfo(fileName).fileName(), error));
    return false;
  }
  // Only a successful read replaces the current definitions.
  FReportDefs.Assign(*defs);
  return true;
}

bool TqkReportManager::Save() {
  if (FFileName.isEmpty()) return false;
  // The exists check skips the move when the damaged file is gone by the time of saving.
  if (FFileDamaged && QFileInfo::exists(FFileName)) {
    // Keep what the user had: the damaged file goes aside, never over
    // another kept copy.
    QString kept = FFileName + QStringLiteral(".damaged");
    // Picks the first free name, for example "x.rdf.damaged", then "x.rdf.damaged2",
    // "x.rdf.damaged3".
    for (int n = 2; QFileInfo::exists(kept); ++n) kept = FFileName + QStringLiteral(".damaged%1").arg(n);
    if (!QFile::rename(FFileName, kept)) {
      Prompt().Error(QStringLiteral("The report definitions could not be saved: \"%1\" could not be kept as \"%2\".")
                         .arg(QFileInfo(FFileName).fileName(), QFileInfo(kept).fileName()));
      return false;
    }
    // Cleared only after the rename succeeded, so a later Save does not move the file this Save
    // writes. When the rename fails, nothing is written and the flag stays set.
    FFileDamaged = false;
  }
  QSaveFile file(FFileName);
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
  // leaves the previous file in place.
  if (!file.open(QIODevice::WriteOnly) || file.write(ToJson(FReportDefs)) < 0 || !file.commit()) {
    Prompt().Error(QStringLiteral("The report definitions could not be saved to \"%1\" (%2).")
                       .arg(FFileName, file.errorString()));
    return false;
  }
  return true;
}

bool TqkReportManager::ExecuteReport(int index, bool preview, QWidget* parent) {
  // 1.
  if (!FReportEngine) {
    // The engine is checked before the index, so a missing engine is reported even for an
    // out-of-range index.
    Beep();
    Prompt().Error(QStringLiteral("Report engine missing or invalid!"));
    return false;
  }
  // An out-of-range index answers false with no message and no beep, before FCurrent is set.
  if (index < 0 || index >= FReportDefs.Count()) return false;
  // 2. A copy: what the host fills in for this run stays out of the list.
  FCurrent.emplace();
  FCurrent->Assign(FReportDefs.Item(index));
  // The destructor runs on every return after this point, including a failed CreateReport or an
  // exception from a handler. It empties FCurrent, so CurrentReportDef is null again, and frees
  // the engine's report. The earlier returns run before the guard exists, so they never call
  // FreeReport.
  struct TEnd {
    TqkReportManager* Manager;
    ~TEnd() {
      Manager->FCurrent.reset();
      Manager->FReportEngine->FreeReport();
    }
  } end{this};
  TqkReportDef& def = *FCurrent;
  // Handlers get the copy, so their changes reach this run only.
  if (OnNeedData) OnNeedData(*this, def);
  // 3.
  if (OnWantReportClass) OnWantReportClass(*this, def.ReportClassName);
  QString error;
  // On failure the engine's own error text is shown unchanged.
  if (!FReportEngine->CreateReport(def.ReportClassName, &error)) {
    Prompt().Error(error);
    return false;
  }
  // 4.
  for (int n = 1; n <= 3; ++n) FReportEngine->SetHeading(n, def.Heading(n), def.HeadingFont(n));
  FReportEngine->SetFooter(1, def.Footer1, def.Footer1Font);
  for (TqkReportPictureKind kind : {TqkReportPictureKind::rpDayView, TqkReportPictureKind::rpTaskGrid,
                                    TqkReportPictureKind::rpMonth, TqkReportPictureKind::rpPlanner}) {
    const TReportImagePos& pos = def.Pos(kind);
    // A position is drawn only when it applies and has a picture; the others are left off the
    // report.
    if (pos.Applies() && def.Picture(kind)) FReportEngine->PlacePicture(kind, pos.Rect(), def.Picture(kind));
  }
  // 5.
  return preview ? FReportEngine->Preview(parent) : FReportEngine->Print(parent);
}

}  // namespace cal
