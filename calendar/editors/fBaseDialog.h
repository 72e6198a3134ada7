// The dialog bases of the small dialogs, and TqkCustomDialog, the component
// that opens one of them.
//
// TfrmBaseDialog: an icon beside the dialog's own controls and a bottom panel
// with "&OK" and "&Cancel". Closing it in any way puts the cursor back to the
// default (a busy cursor set by the caller does not outlive the dialog).
//
// TqkCustomDialog::Execute, in order:
//   1. OnBeforeExecute(Sender, Allow) may refuse: the answer is false and no
//      form is made;
//   2. the form is made (CreateForm) and given the component's font, colour,
//      width, height and caption (the caption only when set);
//   3. OnBeforeDialogOpen(Sender, Dialog); the form is shown modally;
//      OnAfterDialogClose(Sender, Dialog);
//   4. when the result was OK, OnAfterExecute(Sender, Dialog);
//   5. the form is freed; the answer is whether OK was chosen.
#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QStyle>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace cal {

class TfrmBaseDialog : public QDialog {
  Q_OBJECT

public:
  explicit TfrmBaseDialog(QWidget* parent = nullptr);
  // The icon beside the controls (none by default).
  void SetIcon(QStyle::StandardPixmap icon);

  QLabel* imgIcon = nullptr;
  QWidget* pnlClient = nullptr;
  QWidget* pnlBottom = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

public slots:
  void done(int result) override;

protected:
  // The layout the concrete dialog fills.
  QVBoxLayout* ClientLayout() const { return FClient; }

private:
  QVBoxLayout* FClient = nullptr;
};

class TqkCustomDialog {
public:
  using TqkDialogNotifyEvent = std::function<void(TqkCustomDialog& sender, QDialog& dialog)>;
  using TqkBeforeExecuteEvent = std::function<void(TqkCustomDialog& sender, bool& allow)>;

  virtual ~TqkCustomDialog() = default;

  // Published settings with their defaults.
  QColor Color;  // invalid: the button-face colour of the style
  QFont Font = QFont(QStringLiteral("Tahoma"));
  QString Caption;  // empty: the form's own
  int Width = 400;
  int Height = 400;
  TqkDialogNotifyEvent OnBeforeDialogOpen;
  TqkDialogNotifyEvent OnAfterDialogClose;
  TqkBeforeExecuteEvent OnBeforeExecute;
  TqkDialogNotifyEvent OnAfterExecute;

  // See the steps above. `parent` is the window the form is modal to.
  bool Execute(QWidget* parent = nullptr);

protected:
  // The form this component shows; a subclass may fill it here and read it
  // back in AfterOk.
  virtual std::unique_ptr<QDialog> CreateForm(QWidget* parent) = 0;
  virtual void AfterOk(QDialog&) {}
};

}  // namespace cal
