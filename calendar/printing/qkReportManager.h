// TqkReportManager: the list of report definitions with its file, and the
// run of one definition through a report engine.
//
// The file ("ReportDefs.rdf") is JSON:
//   { "Format": "Quillory report definitions", "Version": 1,
//     "ReportDefs": [ { "ReportDisplayName": ..., "ReportClassName": ...,
//                       "Heading1".."Heading3", "Footer1".."Footer3": text,
//                       "Heading1Font".."Footer3Font":
//                           { "Name", "Size" (points), "Color" (TColor),
//                             "Style": ["Bold", "Italic", "Underline",
//                                       "StrikeOut"] },
//                       "DayViewPos", "TaskGridPos", "MonthPos", "PlannerPos":
//                           { "Height", "Width", "Top", "Left", "Visible" } } ] }
// A missing member takes the value of a new definition; a member of the
// wrong type, or a file that is no such JSON document, makes the whole file
// damaged: nothing of it is taken.
//
// The file belongs in the user's writable data folder; the host passes the
// path. A damaged file is never overwritten as it is: Save first keeps it
// beside itself as "<name>.damaged" (numbered when that exists).
//
// Running a definition (ExecuteReport):
//   1. no engine: a beep and "Report engine missing or invalid!"; stop
//   2. a copy of the definition becomes the current one (what OnNeedData
//      fills in never reaches the stored list); OnNeedData fills its
//      pictures (and may fill its empty headings)
//   3. the engine makes the report form named by ReportClassName; an unknown
//      name is reported ("Unknown report layout ...") and nothing is printed
//   4. headings 1..3 and footer 1 with their fonts; each applicable position
//      with its picture
//   5. preview or print; the report form is freed in every case
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "calendar/model/qkPrompt.h"
#include "calendar/printing/qkReportDefs.h"

class QWidget;

namespace cal {

class TqkCustomReportEngine;

class TqkReportManager {
public:
  TqkReportManager() = default;
  TqkReportManager(const TqkReportManager&) = delete;
  TqkReportManager& operator=(const TqkReportManager&) = delete;

  // Messages and the beep; null: silent (TqkSilentPrompt) and no sound.
  void SetPrompt(TqkPrompt* prompt) { FPrompt = prompt; }
  void SetSound(TqkSoundSink* sound) { FSound = sound; }

  // Setting the file name reads the definitions from that file when it
  // exists (they replace the current ones). A damaged file is reported and
  // the current definitions stay. Answers whether definitions were read.
  QString FileName() const { return FFileName; }
  bool SetFileName(const QString& fileName);
  // Whether the last read of FileName found a damaged file (Save keeps a
  // copy of it before writing).
  bool FileDamaged() const { return FFileDamaged; }
  // Writes the definitions to FileName; false (and the message) when it
  // cannot be written.
  bool Save();

  TqkReportDefs& ReportDefs() { return FReportDefs; }
  const TqkReportDefs& ReportDefs() const { return FReportDefs; }

  TqkCustomReportEngine* ReportEngine() const { return FReportEngine; }
  void SetReportEngine(TqkCustomReportEngine* engine) { FReportEngine = engine; }

  // The definition being run (a copy), or null outside ExecuteReport.
  TqkReportDef* CurrentReportDef() { return FCurrent ? &*FCurrent : nullptr; }

  // Fired while a definition runs, with the current copy.
  std::function<void(TqkReportManager& sender, TqkReportDef& def)> OnNeedData;
  // Fired before the engine makes the report form.
  std::function<void(TqkReportManager& sender, const QString& className)> OnWantReportClass;

  // Runs definition `index` (0-based) as preview or print over `parent`.
  // Answers whether the report was shown or printed.
  bool ExecuteReport(int index, bool preview, QWidget* parent = nullptr);

  // --- the file format (for tests and other hosts) ---
  static QByteArray ToJson(const TqkReportDefs& defs);
  // Empty optional and `error` set when `data` is not a definitions file.
  static std::optional<TqkReportDefs> FromJson(const QByteArray& data, QString* error = nullptr);

private:
  TqkPrompt& Prompt() const { return FPrompt ? *FPrompt : TqkSilentPrompt::Instance(); }
  void Beep() const {
    if (FSound) FSound->Beep();
  }

  QString FFileName;
  bool FFileDamaged = false;
  TqkReportDefs FReportDefs;
  TqkCustomReportEngine* FReportEngine = nullptr;
  std::optional<TqkReportDef> FCurrent;
  TqkPrompt* FPrompt = nullptr;
  TqkSoundSink* FSound = nullptr;
};

}  // namespace cal
