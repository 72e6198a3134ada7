#pragma once
// The day at a glance: beside the journal entry, the day's appointments and
// the goals due that day (and, on today, the open goals already overdue).
// A double-click (or Enter) opens the item's editor; a change made there is
// stored in the journal and announced with PlannerChanged, so the
// workspace's planner shows it too.
//
// Reads and writes through a planner of its own (JournalPlanner), so the
// Planner page's loaded days are left alone.
#include <QDate>
#include <QWidget>
#include <memory>
#include <vector>

class QLabel;
class QListWidget;
class QListWidgetItem;
class TdmUser;
class TJournalPlanner;
namespace cal {
class TqkClock;
class TqkCustomEvent;
class TqkTasks;
}  // namespace cal

class TDayAtAGlance : public QWidget {
  Q_OBJECT
public:
  // `clock` decides what is today (nullptr: the system clock).
  explicit TDayAtAGlance(TdmUser& user, QWidget* parent = nullptr, const cal::TqkClock* clock = nullptr);
  ~TDayAtAGlance() override;

  // Reads `day`'s appointments and goals from the journal and lists them.
  void ShowDay(const QDate& day);
  // Reads the shown day again (after the planner changed elsewhere).
  void Reload() { ShowDay(FDay); }
  QDate Day() const { return FDay; }

  QListWidget* List() const { return FList; }
  QSize sizeHint() const override { return QSize(220, 300); }
  // Opens the editor of the listed item in `row` (as a double-click does);
  // true when the item was changed and stored.
  bool OpenRow(int row);

signals:
  void PlannerChanged();

private:
  void Fill();
  // The list the shown goals belong to.
  cal::TqkTasks& TaskList() const;
  void OpenItem(QListWidgetItem* item);

  struct TData;
  std::unique_ptr<TData> F;
  QDate FDay;
  QLabel* FCaption = nullptr;
  QListWidget* FList = nullptr;
};
