#include "app/CalendarWindows.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QVBoxLayout>

#include "app/AppPaths.h"
#include "app/PlannerResources.h"
#include "app/dUser.h"
#include "calendar/editors/fPlannerEventEditor.h"
#include "calendar/editors/fResourceSelector.h"
#include "calendar/editors/qkEditorDialogs.h"
#include "calendar/persistence/qkDBDataAction.h"
#include "calendar/views/qkCalendarManager.h"
#include "calendar/views/qkDayViewControl.h"
#include "calendar/views/qkPlannerGrid.h"
#include "calendar/views/qkTaskGrid.h"

QString YearPlannerIniPath() {
  const QString folder = AppPaths::UserDataDir();
  QDir().mkpath(folder);
  return folder + QStringLiteral("qkPlanner.ini");
}

// ---- Year planner ----------------------------------------------------------------

TYearPlannerWindow::TYearPlannerWindow(const QString& iniFile, QWidget* parent)
    : QWidget(parent, Qt::Window), FDialogs(std::make_unique<cal::TqkPlannerEditorDialogs>()) {
  setObjectName(QStringLiteral("frmYearPlanner"));
  setWindowTitle(QStringLiteral("Year Planner"));
  setAttribute(Qt::WA_DeleteOnClose);
  FGrid = new cal::TqkPlannerGrid(this);
  FGrid->SetDialogs(FDialogs.get());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FGrid);
  FGrid->SetIniFile(iniFile);
  resize(1100, 640);
}

TYearPlannerWindow::~TYearPlannerWindow() {
  // The grid writes its key on the way out and still uses the dialogs.
  delete FGrid;
}

// ---- Calendar manager -----------------------------------------------------------

TCalendarManagerWindow::TCalendarManagerWindow(TdmUser& user, QWidget* parent)
    : QWidget(parent, Qt::Window), FUser(user), FAction(std::make_unique<cal::TqkDBDataAction>()) {
  setObjectName(QStringLiteral("frmCalendarManager"));
  setWindowTitle(QStringLiteral("Calendar Manager"));
  setAttribute(Qt::WA_DeleteOnClose);
  FManager = new cal::TqkCalendarManager(nullptr, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FManager);
  // Which resources the day view shows, and in what order.
  auto* menus = new QMenuBar(this);
  QMenu* resources = menus->addMenu(QStringLiteral("&Resources"));
  QAction* inView = resources->addAction(QStringLiteral("Resources &In View..."));
  inView->setObjectName(QStringLiteral("actResourcesInView"));
  connect(inView, &QAction::triggered, this, [this] {
    cal::TqkResourceSelectorDialog dialog;
    dialog.CalendarManager = FManager;
    dialog.ParentWidget = this;
    dialog.Execute();
  });
  layout->setMenuBar(menus);

  cal::TqkDayViewControl* dayView = FManager->DayView();
  cal::TqkDayViewResource* resource = dayView->DayViewResource(0);
  resource->SetResourceID(user.UserResourceId);
  resource->SetCaption(QStringLiteral("Journal"));

  // The journal's three tables, as the workspace's planner reads them.
  user.LinkPlannerAction(*FAction);
  FAction->RefreshMethod = cal::jrmDataSetRefresh;
  FAction->FetchKind = cal::jfkOnDemand;
  FAction->FetchPacket = 0;
  FAction->SetResources(dayView);

  FDialogs = std::make_unique<cal::TqkEditorDialogs>(dayView);
  cal::TqkServices services = dayView->Services();
  services.Dialogs = FDialogs.get();
  FManager->SetServices(services);
  dayView->SetViewDialogs(FDialogs.get());
  FManager->SetDataAction(FAction.get());
  // The journal's stored resources are its columns, as on the Planner
  // page, with their time blocks; the day view's Resources menu reaches
  // them.
  FResources = std::make_unique<TPlannerResources>(user, dayView, services, this);
  FResources->Load();
  FResources->AddMenuEntries();
  dayView->SetShowResourceName(dayView->ResourceCount() > 1);
  FResources->OnColumnsChanged = [dayView] {
    dayView->SetShowResourceName(dayView->ResourceCount() > 1);
    dayView->LoadEvents();
  };
  FManager->TaskGrid()->SetResourceID(user.UserResourceId);
  FManager->TaskGrid()->LoadTasks();
  dayView->LoadEvents();
  FManager->RefreshActiveDates();
  // Days of appointments the user adds or moves become bold as well.
  connect(dayView, &cal::TqkDayViewControl::ControlDateChanged, FManager, [this] { FManager->RefreshActiveDates(); });
  resize(1200, 720);
}

TCalendarManagerWindow::~TCalendarManagerWindow() {
  // The data action lets go of the day view, then the controls go before
  // the data action does.
  FAction->SetResources(nullptr);
  FResources.reset();
  delete FManager;
  FManager = nullptr;
}

// ---- menu -------------------------------------------------------------------------

void AddCalendarWindowItems(QMenu* view, QWidget* owner, std::function<QWidget*()> workspace,
                            std::function<TdmUser*()> user, std::function<void()> reload) {
  view->addSeparator();
  QAction* planner = view->addAction(QStringLiteral("&Year Planner..."));
  planner->setObjectName(QStringLiteral("actViewYearPlanner"));
  QAction* manager = view->addAction(QStringLiteral("Calendar &Manager..."));
  manager->setObjectName(QStringLiteral("actViewCalendarManager"));

  // The manager shows the open journal's planner: usable only with one.
  manager->setEnabled(false);
  QObject::connect(view, &QMenu::aboutToShow, manager, [manager, workspace] {
    manager->setEnabled(workspace && workspace() != nullptr);
  });

  auto plannerWindow = std::make_shared<QPointer<TYearPlannerWindow>>();
  QObject::connect(planner, &QAction::triggered, owner, [owner, plannerWindow] {
    if (!*plannerWindow) *plannerWindow = new TYearPlannerWindow(YearPlannerIniPath(), owner);
    (*plannerWindow)->show();
    (*plannerWindow)->raise();
    (*plannerWindow)->activateWindow();
  });

  auto managerWindow = std::make_shared<QPointer<TCalendarManagerWindow>>();
  QObject::connect(manager, &QAction::triggered, owner, [owner, managerWindow, workspace, user, reload] {
    QWidget* scope = workspace ? workspace() : nullptr;
    TdmUser* module = user ? user() : nullptr;
    if (!scope || !module) {
      QMessageBox::information(owner, QApplication::applicationName(),
                               QStringLiteral("Open a journal file to see its planner in the calendar manager."));
      return;
    }
    if (!*managerWindow) {
      auto* window = new TCalendarManagerWindow(*module, owner);
      *managerWindow = window;
      // The window reads the journal's tables: it goes with the workspace.
      QObject::connect(scope, &QObject::destroyed, qApp, [guard = QPointer<TCalendarManagerWindow>(window)] {
        delete guard.data();
      });
      // Closed while the workspace lives: it shows what the window changed.
      QObject::connect(window, &QObject::destroyed, scope, [reload] {
        if (reload) reload();
      });
    }
    (*managerWindow)->show();
    (*managerWindow)->raise();
    (*managerWindow)->activateWindow();
  });
}
