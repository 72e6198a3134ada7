#include "app/GoalsPage.h"

#include <QVBoxLayout>
#include <tuple>

#include "calendar/model/qkServices.h"
#include "calendar/views/qkTaskGrid.h"

cal::TqkTaskGridControl* CreateGoalsGrid(QWidget* pnlTaskList, cal::TqkDataAction* dataAction,
                                         const cal::TqkServices& services, const QString& resourceId) {
  auto* grid = new cal::TqkTaskGridControl(pnlTaskList);
  grid->setObjectName(QStringLiteral("qkTaskGridControl1"));
  auto* layout = new QVBoxLayout(pnlTaskList);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(grid);
  // Beside the subject, what a goal list is read for: when it is due, how
  // urgent it is and how far it has come.
  grid->Columns[2].Width = 260;
  for (const auto& [field, caption, width] :
       {std::tuple{"DueDate", "Due", 90}, std::tuple{"Priority", "Priority", 70}, std::tuple{"Status", "Status", 100},
        std::tuple{"PercentComplete", "% Complete", 80}}) {
    cal::TqkTaskColumn column;
    column.Caption = QString::fromLatin1(caption);
    column.SetTaskField(QString::fromLatin1(field));
    column.Width = width;
    grid->Columns.push_back(column);
  }
  grid->SetResourceID(resourceId);
  grid->SetServices(services);
  grid->SetDataAction(dataAction);
  return grid;
}
