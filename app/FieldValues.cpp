#include "app/FieldValues.h"

#include <exception>

#include "base/DateTime.h"
#include "udb/dataset/dbFields.h"

double ToDayCount(const QDate& date) {
  base::TDateTime result = 0;
  if (!date.isValid() || !base::TryEncodeDate(date.year(), date.month(), date.day(), result)) return 0;
  return result;
}

QDate FromDayCount(double dayCount) {
  try {
    int year = 0, month = 0, day = 0;
    base::DecodeDate(dayCount, year, month, day);
    return QDate(year, month, day);
  } catch (const std::exception&) {
    return QDate();
  }
}

QString FieldText(const udb::TField& field) { return QString::fromStdString(field.AsString()); }

void SetFieldText(udb::TField& field, const QString& text) { field.SetAsString(text.toStdString()); }
