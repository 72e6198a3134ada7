#pragma once
// Values of engine fields as the application's Qt types: dates as day counts
// and back, field text (fields hold UTF-8) as QString and back.
#include <QByteArray>
#include <QDate>
#include <QString>

#include <string>

namespace udb {
class TDataSet;
class TField;
}  // namespace udb

// `date` as the engine's day count; 0 for an invalid date.
double ToDayCount(const QDate& date);
// The date of `dayCount`; an invalid QDate when it is out of range.
QDate FromDayCount(double dayCount);
// Field text as QString and back.
QString FieldText(const udb::TField& field);
void SetFieldText(udb::TField& field, const QString& text);

// Fields of the current record of `dataSet`, by name: a date (invalid when
// null), a whole number (0 when null), text.
QDate DateField(const udb::TDataSet& dataSet, const char* name);
int IntField(const udb::TDataSet& dataSet, const char* name);
QString TextField(const udb::TDataSet& dataSet, const char* name);
// Memo fields hold an entry's rich text as bytes.
std::string MemoBytes(const udb::TDataSet& dataSet, const char* name);
void SetMemoBytes(udb::TDataSet& dataSet, const char* name, const QByteArray& bytes);
