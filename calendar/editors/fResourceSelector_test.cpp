// The resource dialogs: the selector's moves (the last entry in view stays,
// the order is kept, sorting), OK applied to the day view, the dialog
// component's protocol, and the resource picker.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "calendar/editors/fResourcePicker.h"
#include "calendar/editors/fResourceSelector.h"
#include "calendar/editors/qkEditorsTestSupport.h"
#include "calendar/model/qkScriptedPrompt.h"
#include "calendar/views/qkDayViewControl.h"

namespace cal {
namespace {

// Entry captions in row order, for comparing against expected lists.
QStringList Texts(const QListWidget* list) {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
  return texts;
}

// Captions of day-view resources, for checking what the day view was given.
QStringList Captions(const std::vector<TqkDayViewResource*>& resources) {
  QStringList captions;
  for (const TqkDayViewResource* r : resources) captions << r->Caption();
  return captions;
}

// Leaves exactly the entries whose text is listed selected, and clears all others.
void Select(QListWidget* list, const QStringList& texts) {
  list->clearSelection();
  for (int i = 0; i < list->count(); ++i) list->item(i)->setSelected(texts.contains(list->item(i)->text()));
}

// A day view with Dana, Bo, Cy, Al and Ed; Al and Ed out of view.
class ResourceSelectorTest : public ::testing::Test {
protected:
  // Renames the control's first resource to Dana and adds four more, giving the five that the
  // picker tests count.
  void SetUp() override {
    TqkServices services;
    services.Prompt = &Prompt;
    Control.SetServices(services);
    Control.DayViewResource(0)->SetCaption(QStringLiteral("Dana"));
    for (const char* name : {"Bo", "Cy", "Al", "Ed"}) ASSERT_NE(Control.AddResource(QString::fromLatin1(name)), nullptr);
    // Puts Dana, Bo and Cy in view in that order, which leaves Al and Ed hidden.
    ASSERT_TRUE(Control.SetResourcesInView({Control.Resource(0), Control.Resource(1), Control.Resource(2)}));
  }
  TqkScriptedPrompt Prompt;
  TqkDayViewControl Control;
};

TEST_F(ResourceSelectorTest, OpensWithHiddenAndInViewInOrder) {
  TfrmResourceSelector form(&Control);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Resource Selector"));
  EXPECT_EQ(Texts(form.lbxInView), (QStringList{"Dana", "Bo", "Cy"}));
  EXPECT_EQ(Texts(form.lbxHidden), (QStringList{"Al", "Ed"}));
  EXPECT_EQ(form.btnMove->text(), QStringLiteral("Move ->"));
  EXPECT_EQ(form.btnMoveAll->text(), QStringLiteral("Move All ->>"));
  EXPECT_EQ(form.btnMoveBack->text(), QStringLiteral("<- Move"));
  EXPECT_EQ(form.size(), QSize(610, 485));
}

// Ed is appended to the right. Dana and Cy go to the end of the hidden list after Al, in list
// order. Ed then moves up past Bo. MoveDown followed by MoveUp returns to the same order.
TEST_F(ResourceSelectorTest, MovesKeepTheOrderAndOkShowsExactlyTheRightList) {
  TfrmResourceSelector form(&Control);
  Select(form.lbxHidden, {"Ed"});
  form.MoveRight();
  EXPECT_EQ(Texts(form.lbxInView), (QStringList{"Dana", "Bo", "Cy", "Ed"}));
  Select(form.lbxInView, {"Dana", "Cy"});
  form.MoveLeft();
  EXPECT_EQ(Texts(form.lbxInView), (QStringList{"Bo", "Ed"}));
  EXPECT_EQ(Texts(form.lbxHidden), (QStringList{"Al", "Dana", "Cy"}));
  Select(form.lbxInView, {"Ed"});
  form.MoveUp(form.lbxInView);
  EXPECT_EQ(Texts(form.lbxInView), (QStringList{"Ed", "Bo"}));
  form.MoveDown(form.lbxInView);
  form.MoveUp(form.lbxInView);
  EXPECT_EQ(Texts(form.lbxInView), (QStringList{"Ed", "Bo"}));
  // Clicking OK runs Apply, so the day view receives exactly Ed, Bo.
  QTest::mouseClick(form.btnOk, Qt::LeftButton);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(Captions(Control.ResourcesInView()), (QStringList{"Ed", "Bo"}));
  // With the maximum visible count set to 0, VisibleResources is expected to show the same order.
  Control.SetMaxVisibleResourceCount(0);
  EXPECT_EQ(Captions(Control.VisibleResources()), (QStringList{"Ed", "Bo"}));
}

TEST_F(ResourceSelectorTest, TheLastEntryInViewCannotBeMovedOut) {
  TfrmResourceSelector form(&Control);
  // All three are selected; keep 1 trims the last selected row, so Cy stays.
  form.lbxInView->selectAll();
  form.MoveLeft();
  EXPECT_EQ(Texts(form.lbxInView), QStringList{"Cy"});
  // With one entry left, <- Move is disabled, and a second MoveLeft also changes nothing.
  EXPECT_FALSE(form.btnMoveBack->isEnabled());
  form.lbxInView->selectAll();
  form.MoveLeft();
  EXPECT_EQ(Texts(form.lbxInView), QStringList{"Cy"});
  // Neither by double-click nor by dragging.
  form.lbxInView->item(0)->setSelected(true);
  // The double-click and the drop both go through MoveLeft, so the keep rule holds for them as
  // well.
  emit form.lbxInView->itemDoubleClicked(form.lbxInView->item(0));
  ASSERT_TRUE(form.lbxHidden->OnDropFrom);
  form.lbxHidden->OnDropFrom(form.lbxInView);
  EXPECT_EQ(Texts(form.lbxInView), QStringList{"Cy"});
  // Apply succeeds with the single remaining entry.
  EXPECT_TRUE(form.Apply());
  EXPECT_EQ(Captions(Control.ResourcesInView()), QStringList{"Cy"});
}

TEST_F(ResourceSelectorTest, MoveAllAndSortedSortBothLists) {
  TfrmResourceSelector form(&Control);
  // MoveAllRight appends Al and Ed after the current in-view order.
  form.MoveAllRight();
  EXPECT_EQ(form.lbxHidden->count(), 0);
  EXPECT_EQ(Texts(form.lbxInView), (QStringList{"Dana", "Bo", "Cy", "Al", "Ed"}));
  // setChecked emits toggled, which reaches SetSorted and sorts both lists.
  form.ckbSorted->setChecked(true);
  EXPECT_EQ(Texts(form.lbxInView), (QStringList{"Al", "Bo", "Cy", "Dana", "Ed"}));
  // Sorted keeps new entries in place and does not move by hand.
  Select(form.lbxInView, {"Bo"});
  // Bo leaves the list, and the following MoveUp is ignored while sorted.
  form.MoveLeft();
  Select(form.lbxInView, {"Ed"});
  form.MoveUp(form.lbxInView);
  EXPECT_EQ(Texts(form.lbxInView), (QStringList{"Al", "Cy", "Dana", "Ed"}));
  EXPECT_FALSE(form.btnInViewUp->isEnabled());
  Select(form.lbxHidden, {"Bo"});
  // When Bo returns, it lands in its sorted place rather than at the end.
  form.MoveRight();
  EXPECT_EQ(Texts(form.lbxInView), (QStringList{"Al", "Bo", "Cy", "Dana", "Ed"}));
  ASSERT_TRUE(form.Apply());
  EXPECT_EQ(Captions(Control.ResourcesInView()), (QStringList{"Al", "Bo", "Cy", "Dana", "Ed"}));
}

TEST_F(ResourceSelectorTest, CancelChangesNothing) {
  TfrmResourceSelector form(&Control);
  form.MoveAllRight();
  // Cancel rejects without Apply, so the day view keeps its original three.
  QTest::mouseClick(form.btnCancel, Qt::LeftButton);
  EXPECT_EQ(Captions(Control.ResourcesInView()), (QStringList{"Dana", "Bo", "Cy"}));
}

TEST_F(ResourceSelectorTest, TheDialogComponentRunsItsNotificationsAroundTheForm) {
  TqkResourceSelectorDialog dialog;
  dialog.DayViewControl = &Control;
  QStringList calls;
  // Refuses whenever "refuse" is already in calls, which the last part of the test uses.
  dialog.OnBeforeExecute = [&](TqkResourceSelectorDialog&, bool& allow) {
    calls << "before";
    allow = !calls.contains("refuse");
  };
  dialog.OnBeforeDialogOpen = [&](TqkResourceSelectorDialog&, QDialog& form) {
    calls << "open " + form.windowTitle() + QStringLiteral(" %1x%2").arg(form.width()).arg(form.height());
  };
  dialog.OnAfterDialogClose = [&](TqkResourceSelectorDialog&, QDialog&) { calls << "close"; };
  dialog.OnAfterExecute = [&](TqkResourceSelectorDialog&, QDialog&) { calls << "after"; };
  test::TModalDriver driver;
  // The driver's lambda receives the modal widget and operates it while Execute waits.
  driver.Then([](QWidget* modal) {
    auto* form = qobject_cast<TfrmResourceSelector*>(modal);
    ASSERT_NE(form, nullptr);
    form->lbxHidden->selectAll();
    QTest::mouseClick(form->btnMove, Qt::LeftButton);
    QTest::mouseClick(form->btnOk, Qt::LeftButton);
  });
  EXPECT_TRUE(dialog.Execute());
  // The notifications run in order, and the form reports the component's default caption and size.
  EXPECT_EQ(calls, (QStringList{"before", "open Resource Selector 610x485", "close", "after"}));
  // All five resources are now in view.
  EXPECT_EQ(Control.ResourcesInView().size(), 5u);

  calls.clear();
  driver.Then([](QWidget* modal) {
    auto* form = qobject_cast<TfrmResourceSelector*>(modal);
    ASSERT_NE(form, nullptr);
    QTest::mouseClick(form->btnCancel, Qt::LeftButton);
  });
  EXPECT_FALSE(dialog.Execute());
  // After Cancel, "after" is missing.
  EXPECT_EQ(calls, (QStringList{"before", "open Resource Selector 610x485", "close"}));

  // Seeding calls with "refuse" makes OnBeforeExecute refuse, so the form never opens.
  calls = QStringList{"refuse"};
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(calls, (QStringList{"refuse", "before"}));
}

TEST_F(ResourceSelectorTest, ThePickerStartsUncheckedAndAnswersTheCheckedInOrder) {
  TfrmResourcePicker picker(Control);
  EXPECT_EQ(picker.windowTitle(), QStringLiteral("Resource Picker"));
  EXPECT_TRUE(picker.Checked().empty());
  QTest::mouseClick(picker.btnSelectAll, Qt::LeftButton);
  EXPECT_EQ(picker.Checked().size(), 5u);
  QTest::mouseClick(picker.btnUnselectAll, Qt::LeftButton);
  EXPECT_TRUE(picker.Checked().empty());
  // Checks rows 3 and 1 out of order; Checked still answers them in list order.
  picker.lbxResources->item(3)->setCheckState(Qt::Checked);
  picker.lbxResources->item(1)->setCheckState(Qt::Checked);
  const std::vector<IqkResource*> checked = picker.Checked();
  ASSERT_EQ(checked.size(), 2u);
  EXPECT_EQ(checked[0], Control.Resource(1));
  EXPECT_EQ(checked[1], Control.Resource(3));
  // The buttons' mnemonics differ.
  QStringList mnemonics;
  // Collects the letter after the first '&' of each button; removeDuplicates returns the number
  // removed, so 0 means every mnemonic differs.
  for (QPushButton* b : picker.findChildren<QPushButton*>()) {
    const int amp = b->text().indexOf('&');
    if (amp >= 0) mnemonics << b->text().mid(amp + 1, 1).toUpper();
  }
  mnemonics.sort();
  EXPECT_EQ(mnemonics.removeDuplicates(), 0) << mnemonics.join(',').toStdString();
}

TEST_F(ResourceSelectorTest, ThePickerWithNothingCheckedAnswersCancel) {
  // picked is filled beforehand to show that it stays unchanged when the dialog answers false.
  std::vector<IqkResource*> picked{Control.Resource(0)};
  test::TModalDriver driver;
  driver.Then([](QWidget* modal) {
    auto* picker = qobject_cast<TfrmResourcePicker*>(modal);
    ASSERT_NE(picker, nullptr);
    QTest::mouseClick(picker->btnOk, Qt::LeftButton);
  });
  // OK with nothing checked answers false and leaves picked as it was.
  EXPECT_FALSE(TfrmResourcePicker::Execute(nullptr, Control, picked));
  EXPECT_EQ(picked.size(), 1u);
  driver.Then([](QWidget* modal) {
    auto* picker = qobject_cast<TfrmResourcePicker*>(modal);
    ASSERT_NE(picker, nullptr);
    picker->lbxResources->item(4)->setCheckState(Qt::Checked);
    QTest::mouseClick(picker->btnOk, Qt::LeftButton);
  });
  // Once a resource is checked, picked is replaced by exactly that resource.
  EXPECT_TRUE(TfrmResourcePicker::Execute(nullptr, Control, picked));
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked[0], Control.Resource(4));
}

}  // namespace
}  // namespace cal
