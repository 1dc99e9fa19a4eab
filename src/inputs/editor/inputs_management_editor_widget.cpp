/*
 * Puts the tile list and the right tabs side by side and carries signals between them. A selected
 * or newly created input goes from the list to the right tabs by its stream id, and a background
 * taken in the test tab comes back as a rebuild of the list. The right tabs fold a pane through
 * callbacks into this widget, which keeps the splitter's sizes meanwhile.
 */
#include "inputs/editor/inputs_management_editor_widget.h"

#include <QSplitter>
#include <QVBoxLayout>

#include "inputs/editor/input_local_test_right_tab.h"
#include "inputs/editor/input_management_right_tabs.h"
#include "inputs/editor/inputs_list_widget.h"

namespace corvexa::inputs {

namespace {
constexpr int LIST_STRETCH = 5;
}

InputsManagementEditorWidget::InputsManagementEditorWidget(const InputTypePageContext& context,
                                                           const shell::AppServices& services,
                                                           const QString& device_id,
                                                           InputsEditorDialogs dialogs,
                                                           QWidget* parent)
    : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  splitter_ = new QSplitter(Qt::Horizontal, this);
  list_ = new InputsListWidget(context.manager.data(), std::move(dialogs), splitter_);
  // The right tabs get callbacks instead of the splitter; both capture this widget, the tabs'
  // ancestor through the splitter.
  shell::PaneFolding folding{[this](bool left) { collapseSplitter(left); },
                             [this] { restoreSplitter(); }};
  right_ = new InputManagementRightTabs(context, services, device_id, folding, splitter_);
  splitter_->addWidget(list_);
  splitter_->addWidget(right_);
  splitter_->setStretchFactor(0, LIST_STRETCH);
  splitter_->setCollapsible(0, false);
  layout->addWidget(splitter_);
  connect(list_, &InputsListWidget::input_selected, this,
          &InputsManagementEditorWidget::select_input);
  connect(list_, &InputsListWidget::input_created, this, &InputsManagementEditorWidget::new_input);
  connect(right_->test_tab(), &InputLocalTestRightTab::background_taken, list_,
          &InputsListWidget::reload_ui);
}

void InputsManagementEditorWidget::select_input(const QString& stream_id) {
  right_->load_stream(stream_id);
}

void InputsManagementEditorWidget::new_input(const QString& stream_id) {
  right_->load_stream(stream_id);
}

void InputsManagementEditorWidget::initial_reload_inputs_list() { list_->reload_ui(); }

void InputsManagementEditorWidget::forget_streams() {
  // The two steps belong together, so neither pane keeps showing a stream of the old cache.
  list_->forget_selection();
  right_->unload();
}

void InputsManagementEditorWidget::collapseSplitter(bool left) {
  // Saved before hiding, because hiding a pane hands its space to the other one.
  splitter_state_ = splitter_->saveState();
  (left ? static_cast<QWidget*>(list_) : right_)->hide();
}

void InputsManagementEditorWidget::restoreSplitter() {
  list_->show();
  right_->show();
  // Empty until the first collapse; a restore before that only shows both panes.
  if (!splitter_state_.isEmpty()) splitter_->restoreState(splitter_state_);
}

void InputsManagementEditorWidget::stop() {
  right_->stop();
  list_->stop();
}

}  // namespace corvexa::inputs
