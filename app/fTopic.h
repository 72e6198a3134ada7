#pragma once
// TfrmTopic: the "Topic" dialog. Edits the current record of the topics table:
// "Topic:" (field Name) and "Question:" (field Description).
//
// "&OK" writes both fields and posts (putting a browsed record into edit
// first) and closes with Accepted; it is usable only while "Topic:" holds
// more than blanks, as a topic's name becomes the name of its bookmark. A
// failing post shows the engine's message and keeps the dialog open, the
// record still being edited. "&Cancel" and closing the window cancel a
// pending edit or insert (a topic appended for this dialog disappears).
//
// Texts longer than their field are cut to the field's size (in UTF-8 bytes,
// at a character boundary).
//
// Object names: txtTopic, txtQuestion, btnOK, btnCancel.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace udb {
class TDataSet;
}

class TfrmTopic : public QDialog {
  Q_OBJECT
public:
  // `topics` must be open and outlive the dialog; its current record (being
  // browsed, edited or inserted) is the topic shown.
  explicit TfrmTopic(udb::TDataSet& topics, QWidget* parent = nullptr);

  QLineEdit* TopicEdit() const { return txtTopic; }
  QLineEdit* QuestionEdit() const { return txtQuestion; }

  // "&OK": writes and posts; closes only when the post succeeded.
  void accept() override;
  // Any close other than a successful OK cancels the pending edit.
  void done(int result) override;

private:
  void UpdateOk();

  udb::TDataSet& FTopics;
  QLineEdit* txtTopic = nullptr;
  QLineEdit* txtQuestion = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
};
