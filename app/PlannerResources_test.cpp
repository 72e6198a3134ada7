// The planner's resources and time blocks on a real journal file: columns
// and blocks survive closing and reopening the journal through the
// program's open path, and deleting or hiding keeps every event reachable.
#include "app/PlannerResources.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/JournalTestSupport.h"
#include "calendar/editors/fTimeBlockEditor.h"
#include "calendar/editors/qkEditorsTestSupport.h"
#include "calendar/model/qkScriptedPrompt.h"
#include "calendar/views/qkDayViewControl.h"

namespace {

// Each test gets a fresh journal file and a day view with TPlannerResources over the fixture's
// user. The scripted prompt and counting sound go into the shared services, so every message and
// beep the resources raise is recorded in Prompt and Sound.
class PlannerResourcesTest : public ::testing::Test {
protected:
  void SetUp() override {
    Path = Fixture.OpenNewJournal();
    ASSERT_FALSE(Path.isEmpty());
    Services.Prompt = &Prompt;
    Services.Sound = &Sound;
    Open();
  }
  void TearDown() override { Close(); }

  // The day view gets the same services as the resources object, so prompts from either side land
  // in Prompt. Load fills the columns and the block list from the stored tables.
  void Open() {
    DayView = std::make_unique<cal::TqkDayViewControl>();
    DayView->SetServices(Services);
    Resources = std::make_unique<TPlannerResources>(*Fixture.User, DayView.get(), Services, nullptr);
    Resources->Load();
  }
  // Resources goes before DayView, because the day view must outlive the resources object.
  void Close() {
    Resources.reset();
    DayView.reset();
  }
  // The views are dropped before the journal is closed and reopened through the main module's open
  // path. Whatever Open then shows can only come from what was stored.
  void Reopen() {
    Close();
    Fixture.Main->CloseJournal();
    ASSERT_TRUE(Fixture.Main->OpenJournal(Path));
    Open();
  }
  // Captions of the day view's columns, in column order.
  QStringList Columns() const {
    QStringList out;
    for (int i = 0; i < DayView->ResourceCount(); ++i) out << DayView->Resource(i)->Caption();
    return out;
  }
  // A stored appointment of `resourceId`, written as the planner writes one.
  void AddEvent(const QString& resourceId, const QString& subject) {
    // The row goes straight into tblEvents, not through the day view. Later checks then see only
    // what the resources code does to stored events.
    udb::TUdbTable& events = Fixture.User->tblEvents;
    events.Append();
    events.FieldByName("EventID")->SetAsString(TdmMain::NewId().toStdString());
    events.FieldByName("ResourceID")->SetAsString(resourceId.toStdString());
    events.FieldByName("Subject")->SetAsString(subject.toStdString());
    events.FieldByName("StartDate")->SetAsDateTime(base::EncodeDate(2026, 3, 14));
    events.Post();
  }
  // Returns "(gone)" when no row carries that subject. The stored id is trimmed, so the comparison
  // goes by the id text alone.
  QString ResourceOf(const QString& subject) {
    udb::TUdbTable& events = Fixture.User->tblEvents;
    if (!events.Locate("Subject", {base::TVariant(subject.toStdString())}, 0)) return QStringLiteral("(gone)");
    return QString::fromStdString(events.FieldByName("ResourceID")->AsString()).trimmed();
  }

  testsupport::TJournalFixture Fixture;
  QString Path;
  cal::TqkScriptedPrompt Prompt;
  cal::TqkCountingSound Sound;
  cal::TqkServices Services;
  std::unique_ptr<cal::TqkDayViewControl> DayView;
  std::unique_ptr<TPlannerResources> Resources;
};

TEST_F(PlannerResourcesTest, ColumnsAndTimeBlocksSurviveReopeningTheJournal) {
  const QString own = Fixture.User->UserResourceId;
  ASSERT_EQ(DayView->ResourceCount(), 1);
  EXPECT_EQ(DayView->Resource(0)->ResourceID(), own);
  cal::TqkDayViewResource* room = Resources->AddResource();
  ASSERT_NE(room, nullptr);
  ASSERT_NE(Resources->AddResource(), nullptr);
  // With the journal's own column already present, the first added resource is "Untitled
  // Resource2" and the next is "Untitled Resource3". mid(1) skips the own column, whose caption is
  // not checked.
  EXPECT_EQ(Columns().mid(1), (QStringList{"Untitled Resource2", "Untitled Resource3"}));
  const QString roomId = room->ResourceID();

  // The driver's step handles the modal editor that EditTimeBlocks opens. It adds one block
  // captioned "Lunch" and confirms with OK, so the call returns true and the block is stored.
  cal::test::TModalDriver driver;
  driver.Then([](QWidget* modal) {
    auto* editor = qobject_cast<cal::TfrmTimeBlockEditor*>(modal);
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(editor->btnAdd, Qt::LeftButton);
    QTest::keyClicks(editor->txtCaption, "Lunch");
    QTest::mouseClick(editor->btnOK, Qt::LeftButton);
  });
  ASSERT_TRUE(Resources->EditTimeBlocks());
  AddEvent(roomId, "In the room");

  // After reopening, the own resource is column 0 and the first added one is column 1. All three
  // columns stand side by side, and the day view draws the resources' own block list.
  Reopen();
  EXPECT_EQ(Fixture.User->UserResourceId, own) << "the journal's own resource stays the journal's";
  ASSERT_EQ(DayView->ResourceCount(), 3);
  EXPECT_EQ(DayView->Resource(0)->ResourceID(), own);
  EXPECT_EQ(DayView->Resource(1)->ResourceID(), roomId);
  EXPECT_EQ(DayView->MaxVisibleResourceCount(), 3) << "side by side";
  ASSERT_EQ(Resources->TimeBlockList().TimeBlocks().Count(), 1);
  EXPECT_EQ(Resources->TimeBlockList().TimeBlocks().Block(0)->Caption(), "Lunch");
  EXPECT_EQ(DayView->TimeBlockListOf(), &Resources->TimeBlockList());
  EXPECT_EQ(ResourceOf("In the room"), roomId);
}

TEST_F(PlannerResourcesTest, DeletingMovesOrDeletesTheEventsAndTheJournalsOwnStays) {
  const QString own = Fixture.User->UserResourceId;
  const QString a = Resources->AddResource()->ResourceID();
  const QString b = Resources->AddResource()->ResourceID();
  AddEvent(a, "Moved");
  AddEvent(b, "Deleted");
  AddEvent(b, "Deleted too");

  // All() starts as [own, a, b]. Index 0 is the own resource and is refused with OwnResourceText.
  EXPECT_FALSE(Resources->DeleteResource(0));
  EXPECT_EQ(Prompt.Texts().last(), TPlannerResources::OwnResourceText);

  // The prompt is scripted before the call it answers. Cancel leaves a and its event in place.
  Prompt.AnswerCancel();
  EXPECT_FALSE(Resources->DeleteResource(1)) << "Cancel keeps the resource and its events";
  EXPECT_EQ(ResourceOf("Moved"), a);

  // Choice 0 moves a's event to the own resource. Afterwards b shifts to index 1, so the second
  // delete at index 1 removes b, and choice 1 removes both of b's events.
  Prompt.AnswerChoice(0);
  ASSERT_TRUE(Resources->DeleteResource(1));
  EXPECT_EQ(ResourceOf("Moved"), own);
  Prompt.AnswerChoice(1);
  ASSERT_TRUE(Resources->DeleteResource(1));
  EXPECT_EQ(ResourceOf("Deleted"), "(gone)");
  EXPECT_EQ(ResourceOf("Deleted too"), "(gone)");
  EXPECT_EQ(Columns().size(), 1);

  Reopen();
  EXPECT_EQ(Resources->All().size(), 1u);
}

// Hiding index 0, the own resource, is allowed while the added one stays visible. Hiding index 1
// would leave no visible column, so it is refused with the message and one beep. All() keeps
// hidden resources, so after reopening, index 0 is still the hidden own resource.
TEST_F(PlannerResourcesTest, HidingTheLastVisibleResourceIsRefused) {
  Resources->AddResource();
  ASSERT_TRUE(Resources->SetVisible(0, false));
  EXPECT_EQ(DayView->ResourceCount(), 1);
  EXPECT_NE(DayView->Resource(0)->ResourceID(), Fixture.User->UserResourceId);
  EXPECT_FALSE(Resources->SetVisible(1, false));
  EXPECT_EQ(Prompt.Texts().last(), "At least one resource must be visible!");
  EXPECT_EQ(Sound.Beeps, 1);
  Reopen();
  EXPECT_EQ(DayView->ResourceCount(), 1) << "the hidden resource stays hidden";
  ASSERT_TRUE(Resources->SetVisible(0, true));
  EXPECT_EQ(DayView->ResourceCount(), 2);
}

}  // namespace
