#pragma once
// TdmOptions: one getter and one setter per option of the journal file's
// "options" table (one record). Knows no other data module: TdmUser lends it
// its options table. A process-wide singleton (reachable through dmOptions()
// while it exists, for code not given it); created second by
// TJournalModules, freed third.
//
// Getters: without an options record (no journal open, or the record not yet
// written) each answers its "empty table" value; otherwise the field, where a
// null boolean reads False and an empty UnitOfMeasure / ViewType reads
// "Inches" / "Normal". Setters put the record into edit, set the field and
// post; they do nothing while no journal is open.
//
//   key              empty-table value   new-record value
//   AutoSelectTab    False               False
//   DatePinned       True                True
//   Font             "Arial"             "Arial"
//   FontColor        0                   0
//   FontSize         11                  10
//   HorizontalRuler  False               False
//   LiveSpelling     False               True
//   MinToTray        False               False
//   RequirePassword  False               (null)
//   ShowCollections  False               (null)
//   UnitOfMeasure    "Inches"            "Inches"
//   VerticalRuler    False               False
//   ViewType         "Normal"            "Normal"
//   WordWrap         False               True
#include <QObject>
#include <QString>

namespace udb {
class TUdbTable;
}

class TdmOptions : public QObject {
  Q_OBJECT
public:
  // REQUIRES: no other TdmOptions exists.
  explicit TdmOptions(QObject* parent = nullptr);
  ~TdmOptions() override;

  // The table the accessors work on unless SetTable chose another: TdmUser's
  // tblOptions while that module exists (it sets and clears this itself).
  void SetDefaultTable(udb::TUdbTable* table) { FDefaultTable = table; }
  // The table the accessors work on instead of the default one. Tests may
  // point it elsewhere. nullptr: no table (the getters answer defaults).
  void SetTable(udb::TUdbTable* table) { FTable = table; FTableSet = true; }

  bool AutoSelectTab() const;
  void SetAutoSelectTab(bool value);
  bool DatePinned() const;
  void SetDatePinned(bool value);
  QString Font() const;
  void SetFont(const QString& value);
  int FontColor() const;  // 0x00BBGGRR
  void SetFontColor(int value);
  int FontSize() const;
  void SetFontSize(int value);
  bool HorizontalRuler() const;
  void SetHorizontalRuler(bool value);
  bool LiveSpelling() const;
  void SetLiveSpelling(bool value);
  bool MinToTray() const;
  // Also emits MinToTrayChanged, so the main window switches its tray mode.
  void SetMinToTray(bool value);
  bool RequirePassword() const;
  void SetRequirePassword(bool value);
  bool ShowCollections() const;
  void SetShowCollections(bool value);
  QString UnitOfMeasure() const;
  // Also emits UnitOfMeasureChanged, so an open workspace re-applies units.
  void SetUnitOfMeasure(const QString& value);
  // True when UnitOfMeasure is exactly "Inches"; any other text is centimetres.
  bool UnitIsInches() const { return UnitOfMeasure() == QLatin1String("Inches"); }
  bool VerticalRuler() const;
  void SetVerticalRuler(bool value);
  QString ViewType() const;
  void SetViewType(const QString& value);
  bool WordWrap() const;
  void SetWordWrap(bool value);

signals:
  void MinToTrayChanged(bool on);
  void UnitOfMeasureChanged();

private:
  udb::TUdbTable* Table() const;
  bool HasRecord() const;
  bool ReadBool(const char* field, bool emptyTableValue) const;
  int ReadInt(const char* field, int emptyTableValue) const;
  QString ReadString(const char* field, const QString& emptyTableValue) const;
  void WriteBool(const char* field, bool value);
  void WriteInt(const char* field, int value);
  void WriteString(const char* field, const QString& value);

  udb::TUdbTable* FDefaultTable = nullptr;
  udb::TUdbTable* FTable = nullptr;
  bool FTableSet = false;
};

// The live TdmOptions, or nullptr outside the main window's lifetime.
TdmOptions* dmOptions();
