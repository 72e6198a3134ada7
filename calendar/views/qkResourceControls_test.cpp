// The resource controls against a live day view control: applying a group,
// the combo box following and setting the selection, the list box's check
// marks in editing mode, and the drop-down picker's choice.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include "calendar/model/qkResourceGroups.h"
#include "calendar/model/qkResources.h"
#include "calendar/model/qkScriptedPrompt.h"
#include "calendar/views/qkDayViewControl.h"
#include "calendar/views/qkResourceControls.h"
#include "calendar/views/qkViewsTestSupport.h"

namespace cal {
namespace {

// Captions in the vector's order, so the tests can compare resource order as a string list.
QStringList Captions(const std::vector<TqkDayViewResource*>& resources) {
  QStringList captions;
  for (const TqkDayViewResource* r : resources) captions << r->Caption();
  return captions;
}

QStringList ComboTexts(const QComboBox& combo) {
  QStringList texts;
  for (int i = 0; i < combo.count(); ++i) texts << combo.itemText(i);
  return texts;
}

// The control starts with one resource, renamed Ann, and three are added: Ann, Bob, Room 1 and
// Room 2, all in view.
class ResourceControlsTest : public ::testing::Test {
protected:
  void SetUp() override {
    TqkServices services;
    // Prompts and beeps go to the scripted prompt and counting sound, which the tests read later.
    services.Prompt = &Prompt;
    services.Sound = &Sound;
    Control.SetServices(services);
    Control.resize(800, 500);
    Control.DayViewResource(0)->SetCaption(QStringLiteral("Ann"));
    for (const char* caption : {"Bob", "Room 1", "Room 2"})
      ASSERT_NE(Control.AddResource(QString::fromLatin1(caption)), nullptr);
    Control.show();
    // The control is shown and events processed so it is laid out before any test runs.
    QApplication::processEvents();
  }
  // Exact caption match, unlike the case-blind one used to resolve group entries.
  TqkDayViewResource* ByCaption(const QString& caption) const {
    for (int i = 0; i < Control.ResourceCount(); ++i)
      if (Control.DayViewResource(i)->Caption() == caption) return Control.DayViewResource(i);
    return nullptr;
  }
  TqkScriptedPrompt Prompt;
  TqkCountingSound Sound;
  TqkDayViewControl Control;
};

TEST_F(ResourceControlsTest, ApplyingAGroupShowsExactlyItsResourcesInItsOrder) {
  TqkResourceGroupList groups;
  // Room 2 by id, Ann by caption (no id), one the control does not have.
  TqkResourceGroup& rooms = groups.AddGroup(QStringLiteral("Mixed"));
  // Room 2 is found by id despite its stale caption, Ann by a lower-case caption with no id, and
  // the third entry matches nothing.
  rooms.Resources = {
      {ByCaption(QStringLiteral("Room 2"))->ResourceID(), QStringLiteral("old name")},
      {QString(), QStringLiteral("ann")},
      {QStringLiteral("gone"), QStringLiteral("Nobody")}};
  groups.AddGroup(QStringLiteral("Nobody")).Resources = {
      {QStringLiteral("x"), QStringLiteral("Ghost")}};
  LinkResourceGroups(groups, Control);
  // Selecting Bob first shows that applying the group moves the selection to its first resource.
  Control.SelectResource(1);  // Bob, who leaves the view

  ASSERT_TRUE(groups.SetActiveIndex(0));
  EXPECT_EQ(Captions(Control.ResourcesInView()),
            (QStringList{QStringLiteral("Room 2"), QStringLiteral("Ann")}));
  ASSERT_NE(Control.SelectedResource(), nullptr);
  EXPECT_EQ(Control.SelectedResource()->Caption(), QStringLiteral("Room 2"))
      << "the group's first is selected";
  EXPECT_EQ(Control.ResourceCount(), 4) << "the others are kept, out of view";

  // Leaving the group writes the resources' current names back into it, so
  // a renamed resource is found again when the group returns.
  ByCaption(QStringLiteral("Ann"))->SetCaption(QStringLiteral("Anna"));
  TqkResourceGroup& all = groups.AddGroup(QStringLiteral("All"));
  for (int i = 0; i < Control.ResourceCount(); ++i)
    all.Resources.push_back({QString(), Control.DayViewResource(i)->Caption()});
  // Switching to the third group writes the current values back into group 0, so the stale "old
  // name" becomes Room 2.
  ASSERT_TRUE(groups.SetActiveIndex(2));
  EXPECT_EQ(Control.ResourcesInView().size(), 4u);
  EXPECT_EQ(groups.ResourceGroups[0].Resources[1].Caption, QStringLiteral("Anna"));
  EXPECT_EQ(groups.ResourceGroups[0].Resources[0].Caption, QStringLiteral("Room 2"))
      << "found by id";
  // Ann's entry learned her id when group 0 was first entered, so the renamed Anna is still found.
  ASSERT_TRUE(groups.SetActiveIndex(0));
  EXPECT_EQ(Captions(Control.ResourcesInView()),
            (QStringList{QStringLiteral("Room 2"), QStringLiteral("Anna")}));

  // A group naming nothing the control has changes nothing.
  EXPECT_FALSE(ApplyResourceGroup(Control, groups.ResourceGroups[1]));
  EXPECT_EQ(Captions(Control.ResourcesInView()),
            (QStringList{QStringLiteral("Room 2"), QStringLiteral("Anna")}));
}

TEST_F(ResourceControlsTest, ComboFollowsTheSelectionAndChoosingSetsIt) {
  TqkResourceComboBox combo;
  // All four are visible and in view, so all are listed; Ann is the control's selected resource.
  combo.SetControl(&Control);
  EXPECT_EQ(ComboTexts(combo), (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob"),
                                            QStringLiteral("Room 1"), QStringLiteral("Room 2")}));
  EXPECT_EQ(combo.currentText(), QStringLiteral("Ann"));

  Control.SelectResource(2);
  EXPECT_EQ(combo.currentText(), QStringLiteral("Room 1")) << "follows the control";

  // The user picks Bob: the control's current resource becomes Bob.
  combo.show();
  combo.setFocus();
  QApplication::processEvents();
  // A key press is a user choice, so activated fires and the control's selection follows.
  QTest::keyClick(&combo, Qt::Key_Up);  // Room 1 -> Bob
  EXPECT_EQ(combo.currentText(), QStringLiteral("Bob"));
  ASSERT_NE(Control.SelectedResource(), nullptr);
  EXPECT_EQ(Control.SelectedResource()->Caption(), QStringLiteral("Bob"));

  // Only the resources in view are listed; a rename shows at once.
  ASSERT_TRUE(Control.SetResourcesInView(
      {ByCaption(QStringLiteral("Room 2")), ByCaption(QStringLiteral("Bob"))}));
  ByCaption(QStringLiteral("Room 2"))->SetCaption(QStringLiteral("Hall"));
  EXPECT_EQ(ComboTexts(combo), (QStringList{QStringLiteral("Hall"), QStringLiteral("Bob")}));
  EXPECT_EQ(combo.currentText(), QStringLiteral("Bob")) << "Bob stays selected in the control";
}

TEST_F(ResourceControlsTest, ListBoxChecksSetWhichResourcesAreInView) {
  TqkResourceListBox list;
  list.SetControl(&Control);
  // Entering editing mode refills: every resource is in view and visible, so every row is checked.
  list.SetEditingMode(true);
  ASSERT_EQ(list.count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list.item(i)->checkState(), Qt::Checked) << i;

  // Unchecking Bob takes him out of view.
  list.item(1)->setCheckState(Qt::Unchecked);
  QApplication::processEvents();
  EXPECT_EQ(
      Captions(Control.ResourcesInView()),
      (QStringList{QStringLiteral("Ann"), QStringLiteral("Room 1"), QStringLiteral("Room 2")}));
  EXPECT_TRUE(Prompt.Texts().isEmpty());

  // Down to one resource in view; unchecking that one is refused.
  for (const char* caption : {"Room 1", "Room 2"}) {
    const int row =
        list.row(list.findItems(QString::fromLatin1(caption), Qt::MatchExactly).front());
    list.item(row)->setCheckState(Qt::Unchecked);
    QApplication::processEvents();
  }
  ASSERT_EQ(Captions(Control.ResourcesInView()), QStringList{QStringLiteral("Ann")});
  QListWidgetItem* ann = list.findItems(QStringLiteral("Ann"), Qt::MatchExactly).front();
  // Only Ann is left in view, so this uncheck is refused with one beep and one prompt.
  ann->setCheckState(Qt::Unchecked);
  QApplication::processEvents();
  EXPECT_EQ(Prompt.Texts(), QStringList{QString::fromLatin1(LastVisibleResourceText)});
  EXPECT_EQ(Sound.Beeps, 1);
  EXPECT_EQ(Captions(Control.ResourcesInView()), QStringList{QStringLiteral("Ann")});
  // The item is looked up again rather than reusing the earlier pointer.
  ann = list.findItems(QStringLiteral("Ann"), Qt::MatchExactly).front();
  EXPECT_EQ(ann->checkState(), Qt::Checked) << "the refused check goes back";

  // Checking brings one back into view.
  list.findItems(QStringLiteral("Bob"), Qt::MatchExactly).front()->setCheckState(Qt::Checked);
  QApplication::processEvents();
  EXPECT_EQ(Captions(Control.ResourcesInView()),
            (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob")}));
}

TEST_F(ResourceControlsTest, ListBoxOutsideEditingModeLeavesTheViewAloneAndDoubleClickEdits) {
  TqkResourceListBox list;
  list.SetControl(&Control);
  TqkDayViewResource* edited = nullptr;
  list.OnEditResource = [&](TqkDayViewResource& r) { edited = &r; };
  // Outside editing mode the checks start empty and are the user's own.
  for (int i = 0; i < list.count(); ++i) EXPECT_EQ(list.item(i)->checkState(), Qt::Unchecked);
  list.item(0)->setCheckState(Qt::Checked);
  list.item(2)->setCheckState(Qt::Checked);
  QApplication::processEvents();
  // User checks do not change the view: all four stay in view.
  EXPECT_EQ(Control.ResourcesInView().size(), 4u);
  EXPECT_EQ(Captions(list.Checked()),
            (QStringList{QStringLiteral("Ann"), QStringLiteral("Room 1")}));

  list.resize(200, 200);
  list.show();
  QApplication::processEvents();
  const QPoint at = list.visualItemRect(list.item(1)).center();
  // The view edits on a double-click only over the item the press hit.
  QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, at);
  ASSERT_NE(edited, nullptr);
  EXPECT_EQ(edited->Caption(), QStringLiteral("Bob"));
}

TEST_F(ResourceControlsTest, PickerFiresOnClosePickerWithTheChosenResource) {
  TqkResourcePicker picker;
  // The default border and fill colors are checked before a control is set.
  EXPECT_EQ(picker.BorderColor(), TColor(8388608));
  EXPECT_EQ(picker.Color(), clWindow);
  picker.SetControl(&Control);
  picker.resize(160, 24);
  picker.show();
  std::vector<TqkDayViewResource*> closed;
  int closings = 0;
  picker.OnClosePicker = [&](TqkResourcePicker& sender, TqkDayViewResource* r) {
    EXPECT_EQ(&sender, &picker);
    ++closings;
    closed.push_back(r);
  };

  // The dropped-down list holds all of the control's resources.
  picker.DropDown();
  ASSERT_TRUE(picker.DroppedDown());
  QListWidget* list = picker.DropDownList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 4);
  // Row 2 is Room 1; the click closes the list and fires OnClosePicker once.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                    list->visualItemRect(list->item(2)).center());
  EXPECT_FALSE(picker.DroppedDown());
  ASSERT_EQ(closings, 1);
  ASSERT_NE(closed.back(), nullptr);
  EXPECT_EQ(closed.back()->Caption(), QStringLiteral("Room 1"));
  EXPECT_EQ(picker.Resource(), closed.back());
  // Picking only stores the resource's id in the picker.
  EXPECT_EQ(Control.SelectedResourceIndex(), 0)
      << "picking does not change the control's selection";

  // Escape dismisses: no resource, the shown one kept.
  picker.DropDown();
  ASSERT_TRUE(picker.DroppedDown());
  // Escape reaches the picker's event filter, which closes the list as a dismissal.
  QTest::keyClick(picker.DropDownList(), Qt::Key_Escape);
  EXPECT_FALSE(picker.DroppedDown());
  ASSERT_EQ(closings, 2);
  EXPECT_EQ(closed.back(), nullptr);
  EXPECT_EQ(picker.Resource()->Caption(), QStringLiteral("Room 1"));
  // Runs the posted deletions of the closed popups before the picker is destroyed.
  QApplication::processEvents();
}

}  // namespace
}  // namespace cal
