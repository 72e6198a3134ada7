// The small dialogs through their widgets: the answers of the choice,
// conflict and shared-event dialogs for every way of closing them, the
// template picker, the custom-dialog protocol, the attachment list (which
// never deletes or opens a file unasked), and no dialog of the editors with
// two captions on one mnemonic letter.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "calendar/editors/fAppointmentEditor.h"
#include "calendar/editors/fAttachmentListEditor.h"
#include "calendar/editors/fBaseDialog.h"
#include "calendar/editors/fDateDialogs.h"
#include "calendar/editors/fEventDialogs.h"
#include "calendar/editors/fRecurrenceEditor.h"
#include "calendar/editors/qkEditorDialogs.h"
#include "calendar/editors/qkEditorsTestSupport.h"
#include "calendar/editors/qkTaskEditor.h"
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkEventTestSupport.h"
#include "calendar/model/qkRecurrence.h"
#include "calendar/model/qkScriptedPrompt.h"
#include "calendar/views/qkQtDates.h"
#include "calendar/views/qkSpinEdit.h"

namespace cal {
namespace {

using test::At;
using test::Day;
using test::Hm;

// How a dialog is closed in a table row.
enum TClose { ByOk, ByCancel, ByEscape, ByWindow };

// Drives the four ways of closing a dialog. ByWindow calls close(), which rejects a QDialog, so it
// must answer the same as Cancel and Escape.
void Close(QDialog& dialog, QPushButton* ok, QPushButton* cancel, TClose how) {
  switch (how) {
    case ByOk: QTest::mouseClick(ok, Qt::LeftButton); break;
    case ByCancel: QTest::mouseClick(cancel, Qt::LeftButton); break;
    case ByEscape: QTest::keyClick(&dialog, Qt::Key_Escape); break;
    case ByWindow: dialog.close(); break;
  }
}

// --- the choice dialog -----------------------------------------------------------------

TEST(RecurDlgBox, AnswersByButtonAndOption) {
  // Each case says whether to check the second option, how to close the box, and which answer
  // Answer() must give.
  struct TCase {
    const char* Name;
    bool SecondOption;
    TClose How;
    int Answer;
  };
  const TCase cases[] = {
      {"OK with the first option (the default)", false, ByOk, 1},
      {"OK with the second option", true, ByOk, 2},
      {"Cancel", true, ByCancel, 0},
      {"Escape", false, ByEscape, 0},
      {"the window closed", true, ByWindow, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TfrmRecurDlgBox box;
    // The "\r" in the message checks that the label shows it as a line break.
    box.Setup(QStringLiteral("Open Recurring Item"), QStringLiteral("One\rTwo"), QStringLiteral("Open this occurrence."),
              QStringLiteral("Open the series."));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Open Recurring Item"));
    EXPECT_EQ(box.lblMessage->text(), QStringLiteral("One\nTwo"));
    EXPECT_TRUE(box.rbOption1->isChecked());
    // The box is shown before it is closed, as it would be during exec().
    box.show();
    // The Cancel and window cases also check option 2, which shows that closing without OK ignores
    // the checked option.
    if (c.SecondOption) box.rbOption2->click();
    Close(box, box.btnOk, box.btnCancel, c.How);
    EXPECT_EQ(box.Answer(), c.Answer);
  }
  // Without Setup the title keeps the constructor's default.
  TfrmRecurDlgBox plain;
  EXPECT_EQ(plain.windowTitle(), QStringLiteral("Confirm Delete"));
}

// The model's occurrence-or-series question through the editors' prompt:
// the choice dialog with the model's texts; its answer opens the
// occurrence or the series.
TEST(RecurDlgBox, OpeningAnOccurrenceAsksOccurrenceOrSeries) {
  // The editors' prompt is the services' Prompt, so the model's two-option question opens
  // TfrmRecurDlgBox.
  TqkEditorPrompt prompt;
  TqkFixedClock clock;
  // The clock is fixed at 8:00 on June 11, two days after the series starts.
  clock.Set(At(Day(2025, 6, 11), 8));
  TqkEditorDialogs dialogs(nullptr, &prompt);
  TqkServices services;
  services.Prompt = &prompt;
  services.Clock = &clock;
  services.Dialogs = &dialogs;
  TqkAppointments appts;
  appts.SetServices(services);
  TqkAppointment* master = appts.NewAppointment();
  master->SetStartDate(Day(2025, 6, 9));
  master->SetEndDate(Day(2025, 6, 9));
  master->SetStartTime(Hm(9));
  master->SetEndTime(Hm(10));
  master->SetSubject(QStringLiteral("Stand-up"));
  // A daily series from June 9 that ends after three occurrences, so the collection holds three
  // appointments and one of them starts on June 10.
  TqkRecurrence* rec = appts.Recurrences()->AddRecurrence(master, rrDaily);
  rec->Pattern.Interval = 1;
  rec->Pattern.StartDate = At(Day(2025, 6, 9), 9);
  rec->Pattern.EndDate = At(Day(2025, 6, 9), 10);
  rec->Pattern.RecurEndType = retCount;
  rec->Pattern.Duration = 3;
  ASSERT_TRUE(appts.Recurrences()->GenerateSeries(rec, master, rgsNew, 0, 0));
  ASSERT_EQ(appts.Count(), 3);
  TqkAppointment* second = nullptr;
  for (int i = 0; i < appts.Count(); ++i)
    if (appts.Appointment(i)->StartDate() == Day(2025, 6, 10)) second = appts.Appointment(i);
  ASSERT_NE(second, nullptr);

  // For each option two handlers are queued: the first answers the choice box, the second reads
  // and cancels the editor that the answer opens.
  for (int option : {1, 2}) {
    SCOPED_TRACE(option);
    test::TModalDriver driver;
    QString message, option1, option2, caption;
    bool seriesInEditor = false;
    driver.Then([&](QWidget* modal) {
      auto* box = qobject_cast<TfrmRecurDlgBox*>(modal);
      ASSERT_NE(box, nullptr);
      caption = box->windowTitle();
      message = box->lblMessage->text();
      option1 = box->rbOption1->text();
      option2 = box->rbOption2->text();
      (option == 1 ? box->rbOption1 : box->rbOption2)->click();
      box->btnOk->click();
    });
    driver.Then([&](QWidget* modal) {
      auto* editor = qobject_cast<TfrmAppointmentEditor*>(modal);
      ASSERT_NE(editor, nullptr);
      seriesInEditor = editor->btnRecurrence->isEnabled();
      editor->btnCancel->click();
    });
    // ShowEditor answers false because the editor is cancelled; Pending() of 0 then shows both
    // handlers ran.
    EXPECT_FALSE(appts.ShowEditor(second));
    EXPECT_EQ(driver.Pending(), 0);
    EXPECT_EQ(caption, QStringLiteral("Open Recurring Item"));
    EXPECT_EQ(message, QStringLiteral("\"Stand-up\" is a recurring item.  Do you want to open only this occurrence "
                                      "or the series?"));
    EXPECT_EQ(option1, QStringLiteral("Open this occurrence."));
    EXPECT_EQ(option2, QStringLiteral("Open the series."));
    // The series' pattern can be changed only when the series was opened.
    EXPECT_EQ(seriesInEditor, option == 2);
  }
  // Cancel opens nothing.
  test::TModalDriver driver;
  // Only one handler is queued here; Pending() reaching 0 shows the choice box came up, and Cancel
  // gets past it without an editor handler.
  driver.Then([](QWidget* modal) {
    if (auto* box = qobject_cast<TfrmRecurDlgBox*>(modal)) box->btnCancel->click();
  });
  EXPECT_FALSE(appts.ShowEditor(second));
  EXPECT_EQ(driver.Pending(), 0);
}

// --- the conflict dialog ---------------------------------------------------------------

class ConflictDlgTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Two appointments on June 12 and one on June 10, not in date order, so ConflictDays has to
    // sort and merge them.
    for (auto [day, h, subject] : {std::tuple{Day(2025, 6, 12), 9, "Dentist"}, std::tuple{Day(2025, 6, 10), 14, "Call"},
                                   std::tuple{Day(2025, 6, 12), 16, "Gym"}}) {
      TqkAppointment* a = Appts.NewAppointment();
      a->SetStartDate(day);
      a->SetEndDate(day);
      a->SetStartTime(Hm(h));
      a->SetEndTime(Hm(h + 1));
      a->SetSubject(QString::fromLatin1(subject));
      Conflicts.push_back(a);
    }
  }
  TqkAppointments Appts;
  std::vector<TqkCustomEvent*> Conflicts;
};

TEST_F(ConflictDlgTest, AnswersAndTexts) {
  struct TCase {
    const char* Name;
    const char* Radio;  // nullptr: the default
    TClose How;
    TqkConflictAnswer Answer;
  };
  // The Cancel, Escape and window cases each check a non-default option first, to show that
  // closing without OK overrides it.
  const TCase cases[] = {
      {"default", nullptr, ByOk, cfaDoNotCreate},
      {"do not create", "rbDoNotCreate", ByOk, cfaDoNotCreate},
      {"create anyway", "rbCreateAnyway", ByOk, cfaCreateAnyway},
      {"cancel the affected", "rbCancelAffected", ByOk, cfaSkipAffected},
      {"one by one", "rbOneByOne", ByOk, cfaOneByOne},
      {"Cancel", "rbCreateAnyway", ByCancel, cfaCancel},
      {"Escape", "rbOneByOne", ByEscape, cfaCancel},
      {"the window closed", "rbCancelAffected", ByWindow, cfaCancel},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TfrmConflictDlg dialog(Conflicts);
    dialog.show();
    // Looks the button up by the object name that the Radio helper sets.
    if (c.Radio) dialog.findChild<QRadioButton*>(QLatin1String(c.Radio))->click();
    Close(dialog, dialog.btnOk, dialog.btnCancel, c.How);
    EXPECT_EQ(dialog.Answer(), c.Answer);
  }
  TfrmConflictDlg dialog(Conflicts);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Conflicting Appointments"));
  EXPECT_TRUE(dialog.lblPrompt->text().startsWith(
      QStringLiteral("The appointments below conflict with the appointment(s) you are attempting to create.")));
  EXPECT_EQ(dialog.lblPrompt->text().indexOf(QStringLiteral("conflit ")), -1);
  ASSERT_EQ(dialog.grdConflicts->rowCount(), 3);
  EXPECT_EQ(dialog.grdConflicts->horizontalHeaderItem(0)->text(), QStringLiteral("Resource"));
  EXPECT_EQ(dialog.grdConflicts->horizontalHeaderItem(1)->text(), QStringLiteral("Date"));
  EXPECT_EQ(dialog.grdConflicts->horizontalHeaderItem(2)->text(), QStringLiteral("Subject"));
  // Rows follow the vector's order, not date order: row 1 is the second appointment, "Call" at 14.
  EXPECT_EQ(dialog.grdConflicts->item(1, 2)->text(), QStringLiteral("Call"));
  // The Date cell ends with the start time.
  EXPECT_TRUE(dialog.grdConflicts->item(1, 1)->text().endsWith(Hm(14)));
  // The days to leave out for "Cancel the affected": each once, in order.
  EXPECT_EQ(dialog.ConflictDays(), (std::vector<base::TDateTime>{Day(2025, 6, 10), Day(2025, 6, 12)}));
}

TEST_F(ConflictDlgTest, DoubleClickOpensTheAppointment) {
  TfrmConflictDlg dialog(Conflicts);
  std::vector<TqkCustomEvent*> opened;
  dialog.OnOpenEvent = [&](TqkCustomEvent* e) { opened.push_back(e); };
  dialog.show();
  // Emitting the signal directly runs the double-click handler. Row 2 maps to Conflicts[2], and
  // the column is ignored.
  emit dialog.grdConflicts->cellDoubleClicked(2, 1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], Conflicts[2]);
  // A double-click does not close the dialog.
  EXPECT_TRUE(dialog.isVisible());
}

// Through the editors' dialogs: a double-click opens the appointment in its
// own editor while the conflict dialog waits; the dialog's answer follows.
TEST_F(ConflictDlgTest, TheEditorDialogsOpenAConflictingAppointment) {
  TqkScriptedPrompt prompt;
  TqkEditorDialogs dialogs(nullptr, &prompt);
  TqkServices services;
  services.Prompt = &prompt;
  services.Dialogs = &dialogs;
  Appts.SetServices(services);
  test::TModalDriver driver;
  QString opened;
  // The editor opened by the double-click is modal, so the second handler runs inside the emit.
  // Only after that editor is cancelled are the radio button and OK clicked.
  driver.Then([](QWidget* modal) {
    auto* dialog = qobject_cast<TfrmConflictDlg*>(modal);
    ASSERT_NE(dialog, nullptr);
    emit dialog->grdConflicts->cellDoubleClicked(1, 2);  // the editor: the next step
    dialog->rbCreateAnyway->click();
    dialog->btnOk->click();
  });
  driver.Then([&](QWidget* modal) {
    auto* editor = qobject_cast<TfrmAppointmentEditor*>(modal);
    ASSERT_NE(editor, nullptr);
    opened = editor->edtSubject->text();
    editor->btnCancel->click();
  });
  // ResolveConflicts returns the dialog's answer unchanged after the nested editor has closed.
  EXPECT_EQ(dialogs.ResolveConflicts(*Conflicts[0], Conflicts), cfaCreateAnyway);
  EXPECT_EQ(driver.Pending(), 0);
  // Row 1 is "Call", so the editor showed that appointment.
  EXPECT_EQ(opened, QStringLiteral("Call"));
}

// --- the shared-event dialog and the template picker ------------------------------------

TEST(SharedEventDlg, Answers) {
  struct TCase {
    const char* Name;
    bool Selected;
    TClose How;
    int Answer;
  };
  // Every way of closing except OK answers scCancel; the group option cannot be picked because it
  // is hidden.
  const TCase cases[] = {{"all (the default)", false, ByOk, scAllResources},
                         {"selected", true, ByOk, scSelectedResources},
                         {"Cancel", true, ByCancel, scCancel},
                         {"Escape", false, ByEscape, scCancel}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TfrmSharedEventDlg dialog;
    dialog.show();
    // The group option stays hidden even after the dialog is shown.
    EXPECT_FALSE(dialog.rbShareGroups->isVisible());
    if (c.Selected) dialog.rbShareSelected->click();
    Close(dialog, dialog.btnOk, dialog.btnCancel, c.How);
    EXPECT_EQ(dialog.Answer(), c.Answer);
  }
}

// Three templates, each with the description "About " followed by its name.
TEST(ApptTemplatePicker, ShowsDescriptionsAndDoubleClickChooses) {
  TqkApptTemplateList templates;
  for (const char* name : {"Lunch", "Review", "Call"}) {
    TqkTemplateAppointment* t = templates.ApptTemplates().AddTemplate();
    t->TemplateName = QString::fromLatin1(name);
    t->TemplateDescription = QStringLiteral("About ") + QString::fromLatin1(name);
  }
  // Index 0 selects "Lunch" at construction, and the row-change handler fills its description.
  TfrmApptTemplatePickerDlg dialog(templates, 0);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Appointment Templates"));
  ASSERT_EQ(dialog.lbxTemplates->count(), 3);
  EXPECT_EQ(dialog.memDescription->toPlainText(), QStringLiteral("About Lunch"));
  EXPECT_TRUE(dialog.memDescription->isReadOnly());
  dialog.show();
  // Changing the row updates the description straight away.
  dialog.lbxTemplates->setCurrentRow(2);
  EXPECT_EQ(dialog.memDescription->toPlainText(), QStringLiteral("About Call"));
  // A double-click on row 2 accepts the dialog through OK, so the result is Accepted and Answer()
  // is 2.
  emit dialog.lbxTemplates->itemDoubleClicked(dialog.lbxTemplates->item(2));
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Answer(), 2);
}

// --- the custom-dialog protocol --------------------------------------------------------

class TProbeDialog : public TqkCustomDialog {
public:
  // Records each protocol step in the order it happens, so the cases can compare the whole
  // sequence.
  QStringList Log;
  TClose How = ByOk;

protected:
  // Logs the creation, builds a base dialog with its own caption and posts a zero-delay timer. The
  // timer fires once exec() runs the event loop, logs the title and font the form has by then, and
  // closes it the case's way.
  std::unique_ptr<QDialog> CreateForm(QWidget* parent) override {
    Log << QStringLiteral("create");
    auto form = std::make_unique<TfrmBaseDialog>(parent);
    form->setWindowTitle(QStringLiteral("Own caption"));
    // The form is the timer's context object, so the callback is dropped if the form is destroyed
    // first.
    QTimer::singleShot(0, form.get(), [this, f = form.get()] {
      Log << QStringLiteral("shown ") + f->windowTitle() + QStringLiteral(" ") + f->font().family();
      Close(*f, f->btnOk, f->btnCancel, How);
    });
    return form;
  }
  // Logged only after OK, which is why the Cancel case ends at "closed".
  void AfterOk(QDialog&) override { Log << QStringLiteral("after ok"); }
};

TEST(CustomDialog, ExecuteProtocol) {
  struct TCase {
    const char* Name;
    bool Allow;
    TClose How;
    bool Answer;
    QStringList Log;
  };
  // A refusal in OnBeforeExecute stops before a form is created. OK runs every step through "after
  // execute". Cancel stops after "closed". "shown Picked Tahoma" expects Caption to replace the
  // form's own title and that font to be applied before the form runs.
  const TCase cases[] = {
      {"refused before", false, ByOk, false, {QStringLiteral("before")}},
      {"OK", true, ByOk, true,
       {QStringLiteral("before"), QStringLiteral("create"), QStringLiteral("open"), QStringLiteral("shown Picked Tahoma"),
        QStringLiteral("closed"), QStringLiteral("after ok"), QStringLiteral("after execute")}},
      {"Cancel", true, ByCancel, false,
       {QStringLiteral("before"), QStringLiteral("create"), QStringLiteral("open"), QStringLiteral("shown Picked Tahoma"),
        QStringLiteral("closed")}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TProbeDialog dialog;
    dialog.How = c.How;
    dialog.Caption = QStringLiteral("Picked");
    // Width and Height default to 400.
    EXPECT_EQ(dialog.Width, 400);
    EXPECT_EQ(dialog.Height, 400);
    dialog.OnBeforeExecute = [&](TqkCustomDialog&, bool& allow) {
      dialog.Log << QStringLiteral("before");
      allow = c.Allow;
    };
    dialog.OnBeforeDialogOpen = [&](TqkCustomDialog&, QDialog&) { dialog.Log << QStringLiteral("open"); };
    dialog.OnAfterDialogClose = [&](TqkCustomDialog&, QDialog&) { dialog.Log << QStringLiteral("closed"); };
    dialog.OnAfterExecute = [&](TqkCustomDialog&, QDialog&) { dialog.Log << QStringLiteral("after execute"); };
    // Execute answers true only when the form was closed with OK.
    EXPECT_EQ(dialog.Execute(), c.Answer);
    EXPECT_EQ(dialog.Log, c.Log);
  }
}

// --- the attachment list ---------------------------------------------------------------

class AttachmentTest : public ::testing::Test {
protected:
  // Creates two real one-byte files in a temporary directory and adds their paths to the list.
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    for (const char* name : {"minutes.txt", "plan.odt"}) {
      const QString path = Dir.filePath(QString::fromLatin1(name));
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("x");
      Files << path;
      List.Add(path);
    }
  }
  // Both hooks are replaced, so tests record the files that would be opened and supply the chosen
  // file without a file dialog.
  std::unique_ptr<TfrmAttachmentListEditor> Open() {
    auto editor = std::make_unique<TfrmAttachmentListEditor>(List, &Prompt);
    editor->OpenUrl = [this](const QUrl& url) {
      Opened << url.toLocalFile();
      return true;
    };
    editor->ChooseFile = [this](QWidget*) { return Chosen; };
    return editor;
  }
  QTemporaryDir Dir;
  QStringList Files;
  TqkAttachmentList List;
  TqkScriptedPrompt Prompt;
  QStringList Opened;
  QString Chosen;
};

// The first Remove is answered No and keeps both entries; the second is answered Yes and drops the
// selected first one.
TEST_F(AttachmentTest, RemoveAsksDropsOnlyTheLinkAndCancelKeepsTheList) {
  auto editor = Open();
  EXPECT_EQ(editor->windowTitle(), QStringLiteral("Attachments"));
  ASSERT_EQ(editor->grdAttachments->topLevelItemCount(), 2);
  EXPECT_EQ(editor->grdAttachments->topLevelItem(0)->text(1), QStringLiteral("minutes.txt"));
  // The third column shows the file's directory with native separators.
  EXPECT_EQ(editor->grdAttachments->topLevelItem(0)->text(2), QDir::toNativeSeparators(Dir.path()));
  editor->grdAttachments->setCurrentItem(editor->grdAttachments->topLevelItem(0));
  Prompt.AnswerNo();
  editor->btnRemove->click();
  EXPECT_EQ(editor->Attachments().Count(), 2);
  Prompt.AnswerYes();
  editor->btnRemove->click();
  // One prompt record for each Remove click.
  ASSERT_EQ(Prompt.Records().size(), 2u);
  EXPECT_EQ(Prompt.Records()[0].Text,
            QStringLiteral("You are about to remove the file link.\nThe file remains intact in its current location "
                           "and is not actually deleted.\nAre you sure you want to remove the selected attachment?"));
  // The editor changes its own copy: Attachments() loses the entry while List keeps it after
  // Cancel.
  EXPECT_EQ(editor->Attachments().Files(), QStringList{Files[1]});
  // The files stay on disk; Cancel leaves the event's list as it was.
  EXPECT_TRUE(QFile::exists(Files[0]));
  EXPECT_TRUE(QFile::exists(Files[1]));
  editor->btnCancel->click();
  EXPECT_EQ(List.Files(), Files);
  EXPECT_TRUE(Opened.isEmpty());
}

TEST_F(AttachmentTest, AddAndOkWriteTheCopyBack) {
  // new.pdf is never created; the add step takes the chosen path without checking that the file
  // exists.
  Chosen = Dir.filePath(QStringLiteral("new.pdf"));
  TqkAttachmentList list;
  // Executes on a copy, so List and Files stay as SetUp made them.
  list.Assign(List);
  test::TModalDriver driver;
  driver.Then([this](QWidget* modal) {
    auto* editor = qobject_cast<TfrmAttachmentListEditor*>(modal);
    ASSERT_NE(editor, nullptr);
    // Execute builds its own editor, so the chooser hook is set on that modal editor instead of
    // through Open().
    editor->ChooseFile = [this](QWidget*) { return Chosen; };
    editor->btnAdd->click();
    editor->btnOk->click();
  });
  // OK writes the edited copy back, which adds the chosen path at the end.
  ASSERT_TRUE(TfrmAttachmentListEditor::Execute(nullptr, list, &Prompt));
  EXPECT_EQ(list.Files(), Files + QStringList{Chosen});
}

TEST_F(AttachmentTest, FilesOpenOnlyWhenAskedAndProgramsOnlyAfterYes) {
  // Adds an executable script and a file that was never created, as rows 2 and 3 after the two
  // SetUp files.
  const QString program = Dir.filePath(QStringLiteral("run.sh"));
  {
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    // The owner's execute bit is what makes the file a program that needs a Yes before it opens.
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
  }
  List.Add(program);
  List.Add(Dir.filePath(QStringLiteral("gone.txt")));
  auto editor = Open();
  editor->show();
  EXPECT_TRUE(Opened.isEmpty());  // showing the list opens nothing
  auto select = [&](int row) { editor->grdAttachments->setCurrentItem(editor->grdAttachments->topLevelItem(row)); };
  // Row 1 is an ordinary file and opens without a question.
  select(1);
  editor->btnOpen->click();
  EXPECT_EQ(Opened, QStringList{Files[1]});
  select(2);  // a program: asked; No runs nothing, Yes opens it
  Prompt.AnswerNo();
  editor->btnOpen->click();
  EXPECT_EQ(Opened.size(), 1);
  Prompt.AnswerYes();
  // A double-click opens the entry the same way as the Open button.
  emit editor->grdAttachments->itemDoubleClicked(editor->grdAttachments->topLevelItem(2), 1);
  EXPECT_EQ(Opened.last(), program);
  // gone.txt was never written, so opening it reports an error and opens nothing.
  select(3);  // missing: an error, nothing opened
  editor->btnOpen->click();
  EXPECT_EQ(Opened.size(), 2);
  EXPECT_EQ(Prompt.Records().back().Kind, TqkPromptKind::pkError);
}

TEST_F(AttachmentTest, RemoveAndOpenNeedEntries) {
  // With an empty list, Remove and Open start disabled.
  List.Clear();
  auto editor = Open();
  EXPECT_FALSE(editor->btnRemove->isEnabled());
  EXPECT_FALSE(editor->btnOpen->isEnabled());
  // With the last argument true the button panel is hidden; isVisibleTo is used because the viewer
  // is never shown.
  TfrmAttachmentListEditor viewer(List, &Prompt, nullptr, true);
  EXPECT_FALSE(viewer.pnlButtons->isVisibleTo(&viewer));
}

// --- mnemonics -------------------------------------------------------------------------

TEST(Mnemonics, NoDialogUsesALetterTwice) {
  // One appointment with a weekly recurrence, enough to build the appointment and recurrence
  // editors.
  TqkAppointments appts;
  TqkAppointment* a = appts.NewAppointment();
  a->SetStartDate(Day(2025, 6, 11));
  a->SetEndDate(Day(2025, 6, 11));
  a->SetStartTime(Hm(9));
  a->SetEndTime(Hm(10));
  TqkRecurrence* rec = appts.Recurrences()->AddRecurrence(a, rrWeekly);
  rec->Pattern.StartDate = At(Day(2025, 6, 11), 9);
  rec->Pattern.EndDate = At(Day(2025, 6, 11), 10);
  TqkRecurrenceEditRequest request;
  request.RangeStart = Day(2025, 6, 11);
  request.StartTime = Hm(9);
  request.EndTime = Hm(10);
  TqkApptTemplateList templates;
  // The quick-jump dialog is built with no range list.
  TqkDateRangeList* ranges = nullptr;
  std::vector<std::unique_ptr<QWidget>> dialogs;
  dialogs.push_back(std::make_unique<TfrmAppointmentEditor>(*a, Min15));
  dialogs.push_back(std::make_unique<TfrmRecurrenceEditor>(*rec, request));
  dialogs.push_back(std::make_unique<TfrmTaskEditor>(nullptr, nullptr, nullptr));
  dialogs.push_back(std::make_unique<TfrmRecurDlgBox>());
  dialogs.push_back(std::make_unique<TfrmConflictDlg>(std::vector<TqkCustomEvent*>{a}));
  dialogs.push_back(std::make_unique<TfrmSharedEventDlg>());
  dialogs.push_back(std::make_unique<TfrmApptTemplatePickerDlg>(templates, -1));
  dialogs.push_back(std::make_unique<TfrmAttachmentListEditor>(TqkAttachmentList()));
  dialogs.push_back(std::make_unique<TfrmDateSelector>(Day(2025, 6, 11), vk1Day));
  dialogs.push_back(std::make_unique<TfrmQkDateRange>(Day(2025, 6, 11), 3, nullptr, nullptr));
  dialogs.push_back(std::make_unique<TfrmQuickJump>(TfrmQuickJump::Reschedule, ranges));
  // DuplicateMnemonics returns one string per letter shared by visible captions; an empty list
  // means no clash.
  for (const auto& dialog : dialogs) {
    SCOPED_TRACE(dialog->metaObject()->className());
    EXPECT_EQ(test::DuplicateMnemonics(dialog.get()), QStringList());
  }
}

// "&Save" and "&Sound && light" share s. "&&" is a literal ampersand, so "Fish && &chips" claims
// only c.
TEST(Mnemonics, TheHelperFindsASharedLetter) {
  QWidget form;
  auto* one = new QPushButton(QStringLiteral("&Save"), &form);
  auto* two = new QCheckBox(QStringLiteral("&Sound && light"), &form);
  auto* three = new QLabel(QStringLiteral("Fish && &chips"), &form);
  Q_UNUSED(one);
  Q_UNUSED(three);
  EXPECT_EQ(test::DuplicateMnemonics(&form), QStringList{QStringLiteral("s: &Save | &Sound && light")});
  // Hidden widgets are not counted, so hiding one of the pair clears the clash.
  two->hide();
  EXPECT_EQ(test::DuplicateMnemonics(&form), QStringList());
}

}  // namespace
}  // namespace cal
