#pragma once
// The right side of the inputs editor: "Input settings", "Local tests" and
// the help page, as the icon tabs of a right navigation. Loading a stream
// shows it in both working tabs. Event-loop thread only.

#include "inputs/editor/input_type_page.h"
#include "shell/app_services.h"
#include "shell/right_navigation.h"

namespace corvexa::shell {
class HelpBrowserStyled;
}

namespace corvexa::inputs {

class InputLocalTestRightTab;
class InputManagementRightTab;

class InputManagementRightTabs : public shell::RightNavigation {
  Q_OBJECT
public:
  static constexpr const char* HELP_KEY = "system_video";

  InputManagementRightTabs(const InputTypePageContext& context, const shell::AppServices& services,
                           const QString& device_id, shell::PaneFolding folding,
                           QWidget* parent = nullptr);

  void load_stream(const QString& stream_id);
  void unload();
  // Stops the player and ends the subscriptions.
  void stop();

  InputManagementRightTab* settings_tab() const { return settings_; }
  InputLocalTestRightTab* test_tab() const { return test_; }

protected:
  QStringList _icons() override;
  void _init_ui() override;

private:
  InputTypePageContext context_;
  shell::AppServices services_;
  QString device_id_;
  InputManagementRightTab* settings_ = nullptr;
  InputLocalTestRightTab* test_ = nullptr;
  shell::HelpBrowserStyled* help_ = nullptr;
};

}  // namespace corvexa::inputs
