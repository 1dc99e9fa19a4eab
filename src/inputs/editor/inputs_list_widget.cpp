/*
 * Shows one tile per stream of the configuration manager's cache and creates new streams in that
 * cache. Most changes end in reload_ui, which throws the tiles away and builds them again; a
 * changed stream that already has a tile is updated in place. The selection is held as a stream
 * id, not as a tile, so it survives a rebuild. The manager's two signals drive the updates until
 * stop() disconnects them.
 */
#include "inputs/editor/inputs_list_widget.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>

#include "config/config_constants.h"
#include "config/configuration_manager.h"
#include "config/disconnect_signals.h"
#include "inputs/editor/input_constants.h"
#include "inputs/editor/input_small_widget.h"
#include "inputs/editor/input_tile_data.h"
#include "inputs/inputs_logging.h"
#include "playback/panel/flow_layout.h"
#include "widgets/stylable.h"

namespace corvexa::inputs {

namespace {

constexpr int MANY_INPUTS = 16;
constexpr int SOME_INPUTS = 7;

// The limits are exclusive: 17 inputs get size 1, 8 to 16 get size 2, and 7 or fewer get size 3.
QSize first_tile_size(qsizetype inputs) {
  if (inputs > MANY_INPUTS) return config::DEFAULT_INPUT_EDIT_WIDGET_SIZE_1;
  if (inputs > SOME_INPUTS) return config::DEFAULT_INPUT_EDIT_WIDGET_SIZE_2;
  return config::DEFAULT_INPUT_EDIT_WIDGET_SIZE_3;
}

// The four lines of a new input, as the device's services expect them.
QByteArray new_stream_text(const QString& id) {
  return QStringLiteral("[DEFAULT]\nenable = 0\nname = %1 source\ntype = 0\n").arg(id).toUtf8();
}

}  // namespace

InputsListWidget::InputsListWidget(config::ConfigurationManager* manager,
                                   InputsEditorDialogs dialogs, QWidget* parent)
    : QWidget(parent), manager_(manager), dialogs_(std::move(dialogs)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* tools = new QHBoxLayout;
  add_ = create_stylable_button("add_input", 24, 24, [this] { add_input(); });
  add_->setParent(this);
  add_->setToolTip(tr(ADD_TOOLTIP));
  tools->addWidget(add_);
  tools->addStretch(1);
  const QSize sizes[] = {config::DEFAULT_INPUT_EDIT_WIDGET_SIZE_1,
                         config::DEFAULT_INPUT_EDIT_WIDGET_SIZE_2,
                         config::DEFAULT_INPUT_EDIT_WIDGET_SIZE_3};
  for (int i = 0; i < 3; ++i) {
    const QSize size = sizes[i];
    // The lambda copies the size, since the array and the loop variable are gone when the button
    // is clicked. Index 0 gets the name "view_preset1".
    auto* button = create_stylable_button(QStringLiteral("view_preset%1").arg(i + 1), 24, 24,
                                          [this, size] { set_tile_size(size); });
    button->setParent(this);
    button->setToolTip(tr("Tiles of %1 x %2").arg(size.width()).arg(size.height()));
    size_buttons_ << button;
    tools->addWidget(button);
  }
  layout->addLayout(tools);
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  flow_holder_ = new QWidget(scroll_);
  flow_ = new playback::FlowLayout(flow_holder_);
  scroll_->setWidget(flow_holder_);
  layout->addWidget(scroll_, 1);
  if (manager_) {
    connect(manager_, &config::ConfigurationManager::configuration_file_loaded, this,
            &InputsListWidget::on_file_loaded);
    connect(manager_, &config::ConfigurationManager::configuration_changed, this,
            &InputsListWidget::on_config_changed);
  }
}

void InputsListWidget::stop() {
  config::disconnect_signals(manager_.data(),
                             &config::ConfigurationManager::configuration_file_loaded, this,
                             &InputsListWidget::on_file_loaded);
  config::disconnect_signals(manager_.data(), &config::ConfigurationManager::configuration_changed,
                             this, &InputsListWidget::on_config_changed);
}

// Deletion is deferred because a rebuild can start while a tile is still handling an event. Until
// then the tile is hidden and out of the layout, so it does not show among the new ones.
void InputsListWidget::clear_tiles() {
  for (InputSmallWidget* tile : std::as_const(tiles_)) {
    flow_->removeWidget(tile);
    tile->hide();
    tile->deleteLater();
  }
  tiles_.clear();
}

void InputsListWidget::reload_ui() {
  if (reloading_ || !manager_) return;
  reloading_ = true;
  QStringList ids = manager_->get_configuration_streams_all_names();
  const int limit = read_device_input_limit(*manager_);
  add_->setEnabled(ids.size() != limit);
  // This is plain string order, so "stream10" comes before "stream2".
  std::sort(ids.begin(), ids.end());
  clear_tiles();
  // The number of streams picks the size only on the first rebuild. Later rebuilds keep it even if
  // streams are added, and a size set by the user before then is kept too.
  if (!size_chosen_) {
    tile_size_ = first_tile_size(ids.size());
    size_chosen_ = true;
  }
  // Painting is held back while tiles are added, so the flow is redrawn once and not tile by tile.
  flow_holder_->setUpdatesEnabled(false);
  for (const QString& id : std::as_const(ids)) {
    QString error;
    std::optional<InputTileData> data;
    // An input that cannot be read, by exception or by an empty result, is logged and left out;
    // the others still get their tiles.
    try {
      data = read_input_tile(*manager_, id, false, &error);
    } catch (const std::exception& failure) {
      error = QString::fromUtf8(failure.what());
    }
    if (!data) {
      qCWarning(LOG_INPUTS).noquote() << "Input" << id << "skipped:" << error;
      continue;
    }
    auto* tile = new InputSmallWidget(*data, manager_, true, tile_size_, flow_holder_);
    tile->set_selected(id == selected_);
    connect(tile, &InputSmallWidget::selection_changed, this, &InputsListWidget::on_tile_selection);
    flow_->addWidget(tile);
    tiles_ << tile;
  }
  flow_holder_->setUpdatesEnabled(true);
  reloading_ = false;
}

void InputsListWidget::set_tile_size(QSize size) {
  tile_size_ = size;
  size_chosen_ = true;
  reload_ui();
}

InputSmallWidget* InputsListWidget::tile(const QString& stream_id) const {
  for (InputSmallWidget* tile : tiles_)
    if (tile->input_id() == stream_id) return tile;
  return nullptr;
}

QString InputsListWidget::selected_id() const { return selected_; }

void InputsListWidget::on_tile_selection(InputSmallWidget* chosen, bool) {
  // One selection at a time: a click on the selected tile keeps it selected.
  for (InputSmallWidget* tile : std::as_const(tiles_)) tile->set_selected(tile == chosen);
  // Set before the signal, so a receiver that asks selected_id() gets the new choice.
  selected_ = chosen->input_id();
  Q_EMIT input_selected(selected_);
}

// Writes the new stream's file into the local cache first, then tells the manager, then the
// listeners, and rebuilds the tiles last. If the file cannot be made, it returns before any of
// them hears of the stream.
void InputsListWidget::add_input() {
  if (!manager_) return;
  const int limit = read_device_input_limit(*manager_);
  if (limit <= 0) return;
  const QStringList ids = manager_->get_configuration_streams_all_names();
  if (ids.size() == limit) {
    if (dialogs_.warning)
      dialogs_.warning(this, QString::fromLatin1(config::ACTION_MESSAGE),
                       tr("Maximum number (%1) of input streams reached.").arg(limit));
    return;
  }
  const QSet<QString> used(ids.begin(), ids.end());
  QString id;
  // Takes the lowest free number, so gaps are filled: with a limit of 4 and stream1 and stream3 in
  // use, the new one is stream2. If each id up to the limit is taken, id stays empty and nothing
  // is created.
  for (int number = 1; number <= limit && id.isEmpty(); ++number)
    if (!used.contains(stream_id(number))) id = stream_id(number);
  if (id.isEmpty()) return;
  const QString name = manager_->get_configuration_stream_fullname(id);
  const QString path = manager_->local_cache().absolute(name);
  // QFile does not create folders, so opening would fail if the stream's folder were not there
  // yet.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(new_stream_text(id)) < 0) {
    qCWarning(LOG_INPUTS).noquote() << "Cannot create" << path << ":" << file.errorString();
    return;
  }
  // QFile buffers its writes; closing puts the text on disk before the manager and the rebuild
  // look at the file.
  file.close();
  manager_->local_file_created(name);
  // Set before the rebuild, which compares ids with selected_ and so creates the new tile already
  // selected.
  selected_ = id;
  Q_EMIT input_created(id);
  reload_ui();
}

// The slash is part of the test, so a folder whose name merely begins like the streams folder does
// not match. mid() leaves the leading slash, which the loop strips: "/stream2" becomes "stream2".
QString InputsListWidget::stream_of(const QString& name) const {
  if (!manager_) return {};
  const QString folder = manager_->get_configuration_streams_folder();
  QString relative = config::relative_device_path(name);
  if (!relative.startsWith(folder + "/")) return {};
  relative = relative.mid(folder.size());
  while (relative.startsWith('/')) relative.remove(0, 1);
  return relative;
}

void InputsListWidget::on_file_loaded(const QString& name) {
  if (!stream_of(name).isEmpty()) reload_ui();
}

// Changes that name this widget as their origin are skipped. A stream without a tile needs a full
// rebuild; one with a tile is only refreshed, which keeps the other tiles as they are.
void InputsListWidget::on_config_changed(const QString& name, const QString&, QObject* origin) {
  if (origin == this || !manager_) return;
  const QString id = stream_of(name);
  if (id.isEmpty()) return;
  InputSmallWidget* shown = tile(id);
  if (!shown) {
    reload_ui();
    return;
  }
  // When no data comes back, the tile goes on showing its last values.
  if (const auto data = read_input_tile(*manager_, id, false)) shown->update_data(*data);
}

}  // namespace corvexa::inputs
