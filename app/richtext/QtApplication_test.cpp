// The QApplication every test of this folder runs under (the editor tests
// need widgets). Created once before the first test; without a platform
// chosen, the offscreen platform is used so no display is needed.
#include <gtest/gtest.h>

#include <QApplication>

namespace {

class QtApplicationEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "richtext_tests";
    static char* argv[] = {name, nullptr};
    FApplication = new QApplication(argc, argv);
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
