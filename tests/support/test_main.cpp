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

#if defined(__SANITIZE_ADDRESS__)
// Leaks inside third-party libraries that the sanitizer build reports at exit
// and that no code of ours can free: allocations of the browser engine's own
// threads, the D-Bus connection the xcb platform opens, font caches.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt6WebEngineCore.so\n"
         "leak:libdbus-1.so\n"
         "leak:libfontconfig.so\n";
}
#endif

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::AddGlobalTestEnvironment(new QtEnvironment(argc, argv));
  return RUN_ALL_TESTS();
}
