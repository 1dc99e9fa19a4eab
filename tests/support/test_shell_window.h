#pragma once
// A main window for widget tests: the shared objects a test needs are handed
// in, everything else stays none.

#include "shell/shell_window.h"

namespace corvexa::test {

class TestShellWindow : public shell::ShellWindow {
public:
  void set_main_area(shell::MainArea* area) { main_area_widget_ = area; }
  void set_left_navigation(shell::LeftNavigation* navigation) { left_navigation_ = navigation; }
  void set_cman(conn::SecuredConnectionManager* cman) { cman_ = cman; }
  void set_disco_man(conn::DeviceDiscoverer* disco) { disco_man_ = disco; }
  void set_mman(conn::DeviceMeasurements* mman) { mman_ = mman; }
  void set_api(api::ApiAsyncComunicator* api) { api_ = api; }
  void set_api_oper(api::ApiOperAsyncComunicator* api) { api_oper_ = api; }
  void set_api_admin(api::ApiAdminAsyncComunicator* api) { api_admin_ = api; }

  void collapseSplitter(bool left = true) override { collapsed_left_ = left ? 1 : 0; }
  void restoreSplitter() override { collapsed_left_ = -1; }
  void show_fullscreen() override { isFullScreen() ? showNormal() : showFullScreen(); }

  // -1: not collapsed; 1: left pane collapsed; 0: right pane collapsed.
  int collapsed_left_ = -1;
};

}  // namespace corvexa::test
