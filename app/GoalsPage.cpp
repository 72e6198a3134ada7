#include "app/GoalsPage.h"

#include <QVBoxLayout>

#include "calendar/model/qkServices.h"
#include "calendar/views/qkTaskGrid.h"

cal::TqkTaskGridControl* CreateGoalsGrid(QWidget* pnlTaskList, cal::TqkDataAction* dataAction,
                                         const cal::TqkServices& services, const QString& resourceId) {
  auto* grid = new cal::TqkTaskGridControl(pnlTaskList);
  grid->setObjectName(QStringLiteral("qkTaskGridControl1"));
  auto* layout = new QVBoxLayout(pnlTaskList);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(grid);
  grid->SetResourceID(resourceId);
  grid->SetServices(services);
  grid->SetDataAction(dataAction);
  return grid;
}
