#pragma once
// TfrmSpellingOptions: the "Spelling Options" dialog, editing a
// TSpellingOptions. OK closes with Accepted; the host then reads Options(),
// saves them and hands them to the checker and the live highlighter.
//
// Object names: chkIgnoreUppercase, chkIgnoreWithNumbers, chkLiveChecking.
#include <QDialog>

#include "app/spelling/SpellingOptions.h"

class QCheckBox;

class TfrmSpellingOptions : public QDialog {
  Q_OBJECT
public:
  explicit TfrmSpellingOptions(const TSpellingOptions& options, QWidget* parent = nullptr);

  // The options as the check boxes show them.
  TSpellingOptions Options() const;

private:
  QCheckBox* chkIgnoreUppercase = nullptr;
  QCheckBox* chkIgnoreWithNumbers = nullptr;
  QCheckBox* chkLiveChecking = nullptr;
};
