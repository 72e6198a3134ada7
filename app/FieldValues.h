#pragma once
// Values of engine fields as the application's Qt types: dates as day counts
// and back, field text (fields hold UTF-8) as QString and back.
#include <QDate>
#include <QString>

namespace udb {
class TField;
}

// `date` as the engine's day count; 0 for an invalid date.
double ToDayCount(const QDate& date);
// The date of `dayCount`; an invalid QDate when it is out of range.
QDate FromDayCount(double dayCount);
// Field text as QString and back.
QString FieldText(const udb::TField& field);
void SetFieldText(udb::TField& field, const QString& text);
