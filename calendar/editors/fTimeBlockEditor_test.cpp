// The time-block and resource editors, driven offscreen: what OK hands
// over, what Cancel leaves alone, and the saves that keep the form open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "calendar/editors/fRecurrenceEditor.h"
#include "calendar/editors/fResourceEditor.h"
#include "calendar/editors/fTimeBlockEditor.h"
#include "calendar/editors/qkEditorsTestSupport.h"
#include "calendar/model/qkEventTestSupport.h"
#include "calendar/model/qkRecurrence.h"
#include "calendar/model/qkScriptedPrompt.h"
#include "calendar/model/qkTimeScale.h"
#include "calendar/model/qkTimeText.h"
#include "calendar/views/qkDateEdit.h"

namespace cal {
namespace {

using test::Day;
using test::Hm;

// The fixed day the fixture's clock reports, so "today" in the form is this value.
const base::TDateTime Today = Day(2026, 3, 10);

class TimeBlockEditorTest : public ::testing::Test {
protected:
  // The clock stands a fraction into Today. Prompt, sound and clock are handed to the form through
  // Services, so messages are recorded rather than shown. The one block starts at 12*60 = 720 and
  // ends at 780 minutes, on weekends.
  TimeBlockEditorTest() : Clock(Today + 0.4) {
    Services.Prompt = &Prompt;
    Services.Sound = &Sound;
    Services.Clock = &Clock;
    TqkTimeBlock* lunch = Blocks.Add();
    lunch->SetCaption("Lunch");
    lunch->SetStartTime(12 * 60);
    lunch->SetEndTime(13 * 60);
    lunch->SetRecurPattern(jrpWeekEnds);
    LunchId = lunch->TimeBlockID;
  }
  // Processing events after show lets the form fill its details from the first block before the
  // test looks at them.
  std::unique_ptr<TfrmTimeBlockEditor> Open() {
    auto form = std::make_unique<TfrmTimeBlockEditor>(Blocks, Services);
    form->show();
    QApplication::processEvents();
    return form;
  }
  // setEditText alone does not emit editingFinished, so it is emitted here to make the form read
  // the typed time as if the user had left the field.
  static void SetTime(QComboBox* combo, const QString& text) {
    combo->setEditText(text);
    emit combo->lineEdit()->editingFinished();
  }

  TqkScriptedPrompt Prompt;
  TqkCountingSound Sound;
  TqkFixedClock Clock;
  TqkServices Services;
  TqkTimeBlocks Blocks;
  QString LunchId;
};

TEST_F(TimeBlockEditorTest, OpensOnTheFirstBlockAndOkHandsOverAChangedCopy) {
  auto form = Open();
  EXPECT_EQ(form->windowTitle(), "Timeblock Editor");
  EXPECT_EQ(form->txtCaption->text(), "Lunch");
  EXPECT_EQ(form->cbxRecurrence->currentText(), "Weekends");
  // The duration entry follows from the block: 780 − 720 = 60 minutes.
  EXPECT_EQ(form->cboDuration->currentText(), DurationText(DurationIndexOf(60)));
  // Neither "Weekends" nor any other entry besides "None" and "Define..." uses a date or the
  // recurrence button.
  EXPECT_FALSE(form->dtTimeBlockDate->isEnabled());
  EXPECT_FALSE(form->btnRecurrence->isEnabled());

  QTest::mouseClick(form->btnAdd, Qt::LeftButton);
  EXPECT_EQ(form->lbxItems->count(), 2);
  EXPECT_EQ(form->cbxRecurrence->currentText(), "Everyday");
  QTest::keyClicks(form->txtCaption, "Office");
  EXPECT_EQ(form->lbxItems->item(1)->text(), "Office") << "the entry follows the caption at once";
  // Start 9:00 (540) plus the 120-minute duration gives an end of 660, shown as 11:00.
  SetTime(form->cboStartTime, Hm(9));
  form->cboDuration->setCurrentIndex(DurationIndexOf(120));
  // setCurrentIndex does not emit activated, so the signal is sent by hand to run the form's
  // duration handling.
  emit form->cboDuration->activated(DurationIndexOf(120));
  EXPECT_EQ(form->cboEndTime->currentText(), Hm(11));
  form->chkLock->setChecked(false);
  EXPECT_EQ(Blocks.Count(), 1) << "nothing reaches the blocks before OK";

  // OK saves the block shown in the details, then hands the whole copy over, so both the new block
  // and the unchanged Lunch are expected.
  QTest::mouseClick(form->btnOK, Qt::LeftButton);
  EXPECT_EQ(form->result(), QDialog::Accepted);
  ASSERT_EQ(Blocks.Count(), 2);
  const TqkTimeBlock* office = Blocks.Block(1);
  EXPECT_EQ(office->Caption(), "Office");
  EXPECT_EQ(office->StartTime(), 9 * 60);
  EXPECT_EQ(office->EndTime(), 11 * 60);
  EXPECT_EQ(office->RecurPattern(), jrpDaily);
  EXPECT_FALSE(office->Lock);
  EXPECT_EQ(Blocks.FindBlock(LunchId)->Caption(), "Lunch");
}

TEST_F(TimeBlockEditorTest, CancelLeavesTheBlocksAlone) {
  auto form = Open();
  // Deleting the only block leaves nothing selected, and the details panel is disabled.
  QTest::mouseClick(form->btnDelete, Qt::LeftButton);
  EXPECT_EQ(form->lbxItems->count(), 0);
  EXPECT_FALSE(form->pnlDetails->isEnabled());
  QTest::mouseClick(form->btnCancel, Qt::LeftButton);
  // Cancel hands nothing over: the original block is still there under its own ID.
  ASSERT_EQ(Blocks.Count(), 1);
  EXPECT_EQ(Blocks.Block(0)->TimeBlockID, LunchId);
}

// Saves that cannot be made keep the form open on the block, with a message.
TEST_F(TimeBlockEditorTest, SavesThatFailKeepTheFormOpen) {
  // Each case opens a fresh form on the same fixture blocks, applies one change, presses OK and
  // expects exactly one message.
  struct TCase {
    const char* Name;
    std::function<void(TfrmTimeBlockEditor&)> Change;
    QString Message;
  } cases[] = {
      {"end before start",
       [](TfrmTimeBlockEditor& f) {
         // These times are never confirmed with editingFinished, so the failure has to come from
         // the save reading the combos at OK.
         f.cboStartTime->setEditText(Hm(14));
         f.cboEndTime->setEditText(Hm(13));
       },
       "Starting date cannot be after ending date!"},
      {"None without a date",
       [](TfrmTimeBlockEditor& f) {
         f.cbxRecurrence->setCurrentIndex(TfrmTimeBlockEditor::reNone);
         emit f.cbxRecurrence->activated(TfrmTimeBlockEditor::reNone);
         f.dtTimeBlockDate->SetCurDate(0);
       },
       TfrmTimeBlockEditor::NoDateText},
      {"Define... without a recurrence",
       [](TfrmTimeBlockEditor& f) {
         f.cbxRecurrence->setCurrentIndex(TfrmTimeBlockEditor::reDefine);
         emit f.cbxRecurrence->activated(TfrmTimeBlockEditor::reDefine);
       },
       TfrmTimeBlockEditor::NoRecurrenceText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The prompt is shared by all cases, so it is cleared to make each case's message list stand
    // alone.
    Prompt.Clear();
    auto form = Open();
    c.Change(*form);
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    EXPECT_TRUE(form->isVisible()) << "the form stays open";
    EXPECT_EQ(Prompt.Texts(), QStringList{c.Message});
    EXPECT_EQ(Blocks.Block(0)->RecurPattern(), jrpWeekEnds) << "nothing handed over";
    // Selecting another block keeps this one selected too.
    QTest::mouseClick(form->btnAdd, Qt::LeftButton);
    // The save behind Add fails as well, so no new block is added and the list still holds one
    // entry.
    EXPECT_EQ(form->lbxItems->count(), 1);
    // Closes the form before the next case; the form is destroyed at the end of the iteration.
    form->reject();
  }
}

TEST_F(TimeBlockEditorTest, NoneTakesTodayAndKeepsOnlyTheChosenDate) {
  auto form = Open();
  form->cbxRecurrence->setCurrentIndex(TfrmTimeBlockEditor::reNone);
  emit form->cbxRecurrence->activated(TfrmTimeBlockEditor::reNone);
  // Choosing "None" enables the date and fills it from the fixture clock.
  EXPECT_TRUE(form->dtTimeBlockDate->isEnabled());
  EXPECT_EQ(form->dtTimeBlockDate->CurDate(), Today);
  QTest::mouseClick(form->btnOK, Qt::LeftButton);
  const TqkTimeBlock* b = Blocks.Block(0);
  EXPECT_EQ(b->RecurPattern(), jrpNone);
  // Only the chosen day is kept, so the block occurs on Today but not on the day after.
  EXPECT_EQ(b->Dates, (TqkDateList{DayOf(Today)}));
  EXPECT_TRUE(b->OccursOn(Today));
  EXPECT_FALSE(b->OccursOn(Today + 1));
}

TEST_F(TimeBlockEditorTest, DefineOpensTheRecurrenceEditorWithTheTimeblockTimeGroup) {
  auto form = Open();
  form->cbxRecurrence->setCurrentIndex(TfrmTimeBlockEditor::reDefine);
  emit form->cbxRecurrence->activated(TfrmTimeBlockEditor::reDefine);
  ASSERT_TRUE(form->btnRecurrence->isEnabled());
  // The driver runs its callback on the modal that opens during the click below, because the real
  // recurrence editor is used here.
  test::TModalDriver driver;
  QString groupTitle;
  driver.Then([&](QWidget* modal) {
    auto* editor = qobject_cast<TfrmRecurrenceEditor*>(modal);
    ASSERT_NE(editor, nullptr);
    groupTitle = editor->findChild<QGroupBox*>("gbApptTime")->title();
    QTest::mouseClick(editor->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
  });
  QTest::mouseClick(form->btnRecurrence, Qt::LeftButton);
  EXPECT_EQ(groupTitle, "Timeblock Time");
  QTest::mouseClick(form->btnOK, Qt::LeftButton);
  ASSERT_FALSE(form->isVisible());
  const TqkTimeBlock* b = Blocks.Block(0);
  EXPECT_EQ(b->RecurPattern(), jrpDialog);
  ASSERT_TRUE(b->Recurrence().has_value());
  // Confirming the editor gives the block a stored recurrence with an ID, as well as the jrpDialog
  // pattern.
  EXPECT_FALSE(b->RecurrenceID.isEmpty());
  EXPECT_TRUE(b->OccursOn(Today)) << "the new pattern starts today";
  EXPECT_EQ(b->Dates.Count(), 10);
}

// --- the resource editor ----------------------------------------------------------------------

class TEditedResource : public TqkCustomResource {
public:
  using TqkCustomResource::TqkCustomResource;
  // Gives the resource no appointments collection, so it can be built standalone for the resource
  // editor.
  TqkAppointments* Appointments() const override { return nullptr; }
};

// Lunch is for all resources and listed with a "*"; Gym is linked to the room. Rows follow block
// order: Lunch, Course, Gym.
TEST_F(TimeBlockEditorTest, ResourceEditorWritesValuesAndLinksOnlyTheCheckedBlocksNotForAll) {
  Blocks.Block(0)->AllResources = true;
  TqkTimeBlock* course = Blocks.Add();
  course->SetCaption("Course");
  course->AllResources = false;
  TqkTimeBlock* gym = Blocks.Add();
  gym->SetCaption("Gym");
  gym->AllResources = false;
  TEditedResource room("R", "Room"), car("C", "Car");
  room.TimeBlockLinks.Add(gym->TimeBlockID);
  test::TTestResourceSet set;
  set.Items = {&room, &car};

  TfrmResourceEditor form(room, &Blocks, &set, Services);
  form.show();
  EXPECT_EQ(form.windowTitle(), "Resource Editor");
  ASSERT_EQ(form.lbxTimeBlocks->count(), 3);
  EXPECT_EQ(form.lbxTimeBlocks->item(0)->text(), "*Lunch");
  form.lbxTimeBlocks->item(0)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(form.lbxTimeBlocks->item(0)->checkState(), Qt::Checked) << "unchecking a block for all is undone";
  EXPECT_EQ(form.lbxTimeBlocks->item(2)->checkState(), Qt::Checked) << "linked";
  form.lbxTimeBlocks->item(1)->setCheckState(Qt::Checked);
  form.lbxTimeBlocks->item(2)->setCheckState(Qt::Unchecked);

  // "Modify TimeBlocks..." rebuilds the list keeping the checks by text.
  form.OnModifyTimeBlocks = [](TqkTimeBlocks& blocks) {
    blocks.Add()->SetCaption("New");
    return true;
  };
  QTest::mouseClick(form.btnModifyTimeBlocks, Qt::LeftButton);
  ASSERT_EQ(form.lbxTimeBlocks->count(), 4);
  EXPECT_EQ(form.lbxTimeBlocks->item(1)->checkState(), Qt::Checked);
  EXPECT_EQ(form.lbxTimeBlocks->item(2)->checkState(), Qt::Unchecked);

  // "car" is refused against the existing "Car", so the name check ignores case, and the form
  // stays open.
  form.edtCaption->setText("car");
  QTest::mouseClick(form.btnOK, Qt::LeftButton);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(Prompt.Texts().last(), "Resource already exists!");

  form.edtCaption->setText("Meeting room");
  form.cbxConflicts->setCurrentIndex(caDisAllowed);
  form.edtBuffer->setText("15");
  QTest::mouseClick(form.btnOK, Qt::LeftButton);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(room.Caption(), "Meeting room");
  EXPECT_EQ(room.ConflictingAppt(), caDisAllowed);
  EXPECT_EQ(room.ApptBufferTime(), 15);
  // Only Course is linked: Lunch is for all resources and is not stored as a link, and Gym and New
  // are unchecked.
  EXPECT_EQ(room.TimeBlockLinks.IDs(), QStringList{course->TimeBlockID});
}

}  // namespace
}  // namespace cal
