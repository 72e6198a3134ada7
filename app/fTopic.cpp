/*
 * Edits the Name and Description fields of a dataset's current record through two line edits. The
 * constructor loads both fields, caps the edits by each field's size, and keeps OK disabled until
 * the topic text has more than blanks. accept puts a browsing dataset into edit, writes the
 * trimmed name and the description cut to each field's byte size, then posts, closing with
 * Accepted only when the post succeeds. Any other close goes through done, which cancels a pending
 * edit or insert so the dataset is left browsing.
 */
#include "app/fTopic.h"

#include "app/MessageBoxes.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>

#include "udb/dataset/dbDataSet.h"

namespace {

// A null field yields a null QString, so the edit starts empty.
QString ReadText(const udb::TDataSet& topics, const char* fieldName) {
  const udb::TField* field = topics.FieldByName(fieldName);
  return field->IsNull() ? QString() : QString::fromStdString(field->AsString());
}

// `text` as UTF-8, cut to at most `maxBytes` bytes without splitting a
// character (maxBytes <= 0: no limit).
std::string FitUtf8(const QString& text, int maxBytes) {
  std::string bytes = text.toStdString();
  // Text that already fits, or a size of zero or less, is returned whole.
  if (maxBytes <= 0 || bytes.size() <= static_cast<std::size_t>(maxBytes)) return bytes;
  std::size_t cut = static_cast<std::size_t>(maxBytes);
  while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;  // continuation byte
  bytes.resize(cut);
  return bytes;
}

void WriteText(udb::TDataSet& topics, const char* fieldName, const QString& text) {
  udb::TField* field = topics.FieldByName(fieldName);
  field->SetAsString(FitUtf8(text, field->Size()));
}

} // namespace

TfrmTopic::TfrmTopic(udb::TDataSet& topics, QWidget* parent) : QDialog(parent), FTopics(topics) {
  setObjectName(QStringLiteral("frmTopic"));
  setWindowTitle(QStringLiteral("Topic"));

  txtTopic = new QLineEdit(ReadText(topics, "Name"), this);
  txtTopic->setObjectName(QStringLiteral("txtTopic"));
  txtQuestion = new QLineEdit(ReadText(topics, "Description"), this);
  txtQuestion->setObjectName(QStringLiteral("txtQuestion"));
  txtQuestion->setMinimumWidth(360);
  // setMaxLength counts QString characters, not bytes, so non-ASCII text can still exceed the
  // field's byte size; FitUtf8 cuts it when the text is written.
  if (const int size = topics.FieldByName("Name")->Size(); size > 0) txtTopic->setMaxLength(size);
  if (const int size = topics.FieldByName("Description")->Size(); size > 0) txtQuestion->setMaxLength(size);

  auto* buttons = new QDialogButtonBox(this);
  btnOK = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &TfrmTopic::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TfrmTopic::reject);
  connect(txtTopic, &QLineEdit::textChanged, this, &TfrmTopic::UpdateOk);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Topic:"), txtTopic);
  form->addRow(QStringLiteral("Question:"), txtQuestion);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  // Run once so the initial OK state matches the loaded name.
  UpdateOk();
}

void TfrmTopic::UpdateOk() { btnOK->setEnabled(!txtTopic->text().trimmed().isEmpty()); }

void TfrmTopic::accept() {
  // accept can be called directly, not only through the button, so the blank-name rule is checked
  // again here.
  if (!btnOK->isEnabled()) return;
  try {
    // Only a browsed record needs Edit; a record already in edit or insert (for example one just
    // appended) is written as it is.
    if (FTopics.State() == udb::dsBrowse) FTopics.Edit();
    // The name is trimmed and the description kept as typed.
    WriteText(FTopics, "Name", txtTopic->text().trimmed());
    WriteText(FTopics, "Description", txtQuestion->text());
    FTopics.Post();
  } catch (const udb::EAbort&) {
    return;  // a before-post rule refused quietly; the edit stays open
  } catch (const std::exception& error) {
    ShowError(this, QString::fromStdString(error.what()));
    return;
  }
  QDialog::done(Accepted);
}

void TfrmTopic::done(int result) {
  // reject, Escape and closing the window reach here with Rejected; cancelling an appended record
  // removes it again.
  if (result != Accepted && (FTopics.State() == udb::dsEdit || FTopics.State() == udb::dsInsert)) FTopics.Cancel();
  QDialog::done(result);
}
