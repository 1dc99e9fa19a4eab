#pragma once
// A main window for widget tests: it owns a device registry over the test's
// settings folder, and the shared objects a test needs are handed in;
// everything else stays none.

#include "core/device_registry.h"
#include "shell/shell_window.h"

namespace corvexa::test {

class TestShellWindow : public shell::ShellWindow {
public:
  TestShellWindow() {
    services_.registry = &registry_;
    QObject::connect(&registry_, &DeviceRegistry::changed, this,
                     [this] { Q_EMIT database_changed("True"); });
  }

  DeviceRegistry& registry() { return registry_; }
  shell::AppServices& mutable_services() { return services_; }

  void set_main_area(shell::MainArea* area) { main_area_widget_ = area; }
  void set_left_navigation(shell::LeftNavigation* navigation) { left_navigation_ = navigation; }
  void set_cman(conn::SecuredConnectionManager* cman) { services_.cman = cman; }
  void set_disco_man(conn::DeviceDiscoverer* disco) { services_.disco_man = disco; }
  void set_mman(conn::DeviceMeasurements* mman) { services_.mman = mman; }
  void set_api(api::ApiAsyncComunicator* api) { services_.api = api; }
  void set_api_oper(api::ApiOperAsyncComunicator* api) { services_.api_oper = api; }
  void set_api_admin(api::ApiAdminAsyncComunicator* api) { services_.api_admin = api; }

  void collapseSplitter(bool left = true) override { collapsed_left_ = left ? 1 : 0; }
  void restoreSplitter() override { collapsed_left_ = -1; }
  void show_fullscreen() override { isFullScreen() ? showNormal() : showFullScreen(); }

  // -1: not collapsed; 1: left pane collapsed; 0: right pane collapsed.
  int collapsed_left_ = -1;

private:
  DeviceRegistry registry_;
};

}  // namespace corvexa::test
