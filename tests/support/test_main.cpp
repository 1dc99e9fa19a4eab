// Shared main of every test executable. The QApplication is made inside a
// gtest Environment so that listing the tests needs no display, and every test
// process gets its own HOME (one process per test case under ctest).

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "support/temp_home.h"

namespace {

class QtEnvironment : public ::testing::Environment {
public:
  QtEnvironment(int& argc, char** argv) : argc_(argc), argv_(argv) {}
  void SetUp() override {
    home_ = std::make_unique<corvexa::test::TempHome>();
    app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

private:
  int& argc_;
  char** argv_;
  std::unique_ptr<corvexa::test::TempHome> home_;
  std::unique_ptr<QApplication> app_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::AddGlobalTestEnvironment(new QtEnvironment(argc, argv));
  return RUN_ALL_TESTS();
}
