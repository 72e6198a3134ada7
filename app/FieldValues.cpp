/*
 * Converts engine field values to Qt types and back. Dates go through base's day-count encoding,
 * and text and memo bytes go through std::string. The by-name readers turn a null field into an
 * invalid date or 0.
 */
#include "app/FieldValues.h"

#include <exception>

#include "base/DateTime.h"
#include "udb/dataset/dbDataSet.h"
#include "udb/dataset/dbFields.h"

double ToDayCount(const QDate& date) {
  base::TDateTime result = 0;
  // An invalid QDate, or a date that TryEncodeDate rejects, yields 0 instead of throwing.
  if (!date.isValid() || !base::TryEncodeDate(date.year(), date.month(), date.day(), result))
    return 0;
  return result;
}

QDate FromDayCount(double dayCount) {
  // Any exception from DecodeDate or the QDate conversion is turned into an invalid QDate.
  try {
    int year = 0, month = 0, day = 0;
    base::DecodeDate(dayCount, year, month, day);
    return QDate(year, month, day);
  } catch (const std::exception&) {
    return QDate();
  }
}

QString FieldText(const udb::TField& field) { return QString::fromStdString(field.AsString()); }

void SetFieldText(udb::TField& field, const QString& text) {
  field.SetAsString(text.toStdString());
}

QDate DateField(const udb::TDataSet& dataSet, const char* name) {
  const udb::TField* field = dataSet.FieldByName(name);
  return field->IsNull() ? QDate() : FromDayCount(field->AsDateTime());
}

int IntField(const udb::TDataSet& dataSet, const char* name) {
  const udb::TField* field = dataSet.FieldByName(name);
  return field->IsNull() ? 0 : field->AsInteger();
}

QString TextField(const udb::TDataSet& dataSet, const char* name) {
  return FieldText(*dataSet.FieldByName(name));
}

std::string MemoBytes(const udb::TDataSet& dataSet, const char* name) {
  return dataSet.FieldByName(name)->AsString();
}

void SetMemoBytes(udb::TDataSet& dataSet, const char* name, const QByteArray& bytes) {
  // The length is passed explicitly, so zero bytes inside the rich text are kept rather than
  // ending the string.
  dataSet.FieldByName(name)->SetAsString(
      std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}
