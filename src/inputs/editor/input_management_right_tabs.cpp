/*
 * Assembles the right side of the inputs editor from a settings tab, a local test tab and a help
 * page, and passes loading, unloading and stopping on to the first two. The settings tab gets the
 * whole page context, the test tab just its manager together with the services and the device id.
 */
#include "inputs/editor/input_management_right_tabs.h"

#include "config/config_constants.h"
#include "inputs/editor/input_local_test_right_tab.h"
#include "inputs/editor/input_management_right_tab.h"
#include "shell/help_browser.h"
#include "shell/help_window.h"
#include "shell/tab_widget.h"

namespace corvexa::inputs {

InputManagementRightTabs::InputManagementRightTabs(const InputTypePageContext& context,
                                                   const shell::AppServices& services,
                                                   const QString& device_id,
                                                   shell::PaneFolding folding, QWidget* parent)
    : shell::RightNavigation(std::move(folding), parent),
      context_(context),
      services_(services),
      device_id_(device_id) {
  // Comes after the members are set, since _init_ui() reads context_, services_ and device_id_.
  // The overrides of this class can be reached only once the base constructor has finished.
  build();
}

// Keep these in the order of the add_tab() calls in _init_ui(), which use the same three icons.
QStringList InputManagementRightTabs::_icons() {
  return {QString::fromLatin1(config::ICON_CONFIG), QString::fromLatin1(config::ICON_OUTPUT),
          QString::fromLatin1(shell::ICON_HELP)};
}

void InputManagementRightTabs::_init_ui() {
  settings_ = new InputManagementRightTab(context_, this);
  test_ = new InputLocalTestRightTab(context_.manager.data(), services_, device_id_, this);
  help_ = new shell::HelpBrowserStyled(QString::fromLatin1(HELP_KEY), this);
  tabs()->add_tab(settings_, tr("Input settings"), QString::fromLatin1(config::ICON_CONFIG));
  tabs()->add_tab(test_, tr("Local tests"), QString::fromLatin1(config::ICON_OUTPUT));
  tabs()->add_tab(help_, tr("Help"), QString::fromLatin1(shell::ICON_HELP));
}

void InputManagementRightTabs::load_stream(const QString& stream_id) {
  settings_->load_stream(stream_id);
  test_->load_stream(stream_id);
}

void InputManagementRightTabs::unload() {
  settings_->unload();
  // The test tab has no unload(); an empty id takes its place.
  test_->load_stream(QString());
}

void InputManagementRightTabs::stop() {
  settings_->stop();
  test_->stop();
}

}  // namespace corvexa::inputs
