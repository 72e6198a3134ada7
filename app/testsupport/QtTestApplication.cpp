// The QApplication every Qt test binary runs under (linked into app_tests,
// richtext_tests and spelling_tests). Created once before
// the first test and destroyed after the last; tests create and destroy their
// windows themselves. Without a platform chosen, the offscreen platform is
// used so the tests need no display.
#include <gtest/gtest.h>

#include <QApplication>

namespace {

class QtApplicationEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "quillory_tests";
    static char* argv[] = {name, nullptr};
    FApplication = new QApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillory"));
  }
  void TearDown() override {
    delete FApplication;
    FApplication = nullptr;
  }

private:
  QApplication* FApplication = nullptr;
};

[[maybe_unused]] const ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

} // namespace
