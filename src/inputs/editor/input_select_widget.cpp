/*
 * Lets the user pick several inputs from a flow of tiles and hands the chosen ids to a callback on
 * "Ok". reload_ui() rebuilds the tiles from the manager and marks the given ids; from then on the
 * selection lives in the tiles themselves, and selected_ids() collects it from them when asked.
 */
#include "inputs/editor/input_select_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "config/config_constants.h"
#include "config/configuration_manager.h"
#include "inputs/editor/input_small_widget.h"
#include "inputs/editor/input_tile_data.h"
#include "inputs/inputs_logging.h"
#include "playback/panel/flow_layout.h"

namespace corvexa::inputs {

InputSelectWidget::InputSelectWidget(QWidget* parent, Completion done)
    : QFrame(parent), done_(std::move(done)) {
  setMaximumHeight(config::MULTISELECT_HEIGHT);
  setMinimumWidth(config::MULTISELECT_WIDTH);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(tr("Select"), this));
  top->addStretch(1);
  all_ = new QPushButton(tr("All"), this);
  none_ = new QPushButton(tr("None"), this);
  top->addWidget(all_);
  top->addWidget(none_);
  layout->addLayout(top);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  flow_holder_ = new QWidget(scroll);
  flow_ = new playback::FlowLayout(flow_holder_);
  scroll->setWidget(flow_holder_);
  layout->addWidget(scroll, 1);
  ok_ = new QPushButton(tr("Ok"), this);
  layout->addWidget(ok_, 0, Qt::AlignRight);
  connect(all_, &QPushButton::clicked, this, [this] { select_all(true); });
  connect(none_, &QPushButton::clicked, this, [this] { select_all(false); });
  // An empty callback is allowed and makes the button do nothing. The popup does not close itself
  // here; that is left to the receiver.
  connect(ok_, &QPushButton::clicked, this, [this] {
    if (done_) done_(selected_ids());
  });
}

// Replaces the whole set of tiles, so a selection made earlier is lost unless its ids are passed
// in again. Without a manager the popup ends up empty.
void InputSelectWidget::reload_ui(config::ConfigurationManager* manager,
                                  const QStringList& selected_ids) {
  for (InputSmallWidget* tile : std::as_const(tiles_)) {
    // deleteLater() destroys the tile only when control is back in the event loop, so it is taken
    // out of the flow now; otherwise old and new tiles would be laid out together.
    flow_->removeWidget(tile);
    tile->deleteLater();
  }
  tiles_.clear();
  if (!manager) return;
  QStringList ids = manager->get_configuration_streams_all_names();
  // Plain string order, not numeric: "cam10" comes before "cam2". selected_ids() returns the ids
  // in this order too.
  std::sort(ids.begin(), ids.end());
  for (const QString& id : std::as_const(ids)) {
    QString error;
    const auto data = read_input_tile(*manager, id, true, &error);
    if (!data) {
      qCWarning(LOG_INPUTS).noquote() << "Input" << id << "cannot be offered:" << error;
      continue;
    }
    auto* tile =
        new InputSmallWidget(*data, manager, true, InputSmallWidget::DEFAULT_SIZE, flow_holder_);
    // Ids without a tile drop out silently: with "a" and "c" passed in and "c" having no name,
    // selected_ids() gives just "a".
    tile->set_selected(selected_ids.contains(id));
    flow_->addWidget(tile);
    tiles_ << tile;
  }
}

// set_selected() is silent, so selection_changed is not emitted for tiles switched this way.
void InputSelectWidget::select_all(bool selected) {
  for (InputSmallWidget* tile : std::as_const(tiles_)) tile->set_selected(selected);
}

QStringList InputSelectWidget::selected_ids() const {
  QStringList ids;
  for (const InputSmallWidget* tile : tiles_)
    if (tile->is_selected()) ids << tile->input_id();
  return ids;
}

// The default QWidget handlers ignore mouse events, which would pass them up to the parent.
void InputSelectWidget::mousePressEvent(QMouseEvent* event) { event->accept(); }
void InputSelectWidget::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

}  // namespace corvexa::inputs
