#pragma once
// The left side of the inputs editor: the add button, the three tile sizes
// and a wrapping flow of one tile per stream of the manager's cache, kept
// current from the manager's notifications. One tile is selected at a time.
//
// Event-loop thread only. The manager belongs to the window; stop() ends the
// subscriptions before the window lets it go.

#include <QList>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include "config/configuration_manager.h"
#include "inputs/editor/inputs_editor_options.h"

class QPushButton;
class QScrollArea;

namespace corvexa::playback {
class FlowLayout;
}

namespace corvexa::inputs {

class InputSmallWidget;

class InputsListWidget : public QWidget {
  Q_OBJECT
public:
  static constexpr const char* ADD_TOOLTIP = "Add new input (if allowed by device limits)";

  InputsListWidget(config::ConfigurationManager* manager, InputsEditorDialogs dialogs,
                   QWidget* parent = nullptr);

  // Rebuilds the tiles from the cache; a call made while one runs returns.
  void reload_ui();
  // Creates the first free "stream<n>" within the device limit (see the
  // add button); nothing when the limit forbids it.
  void add_input();
  // Rebuilds with another tile size, kept from then on.
  void set_tile_size(QSize size);
  void stop();

  QSize tile_size() const { return tile_size_; }
  const QList<InputSmallWidget*>& tiles() const { return tiles_; }
  InputSmallWidget* tile(const QString& stream_id) const;
  QPushButton* add_button() const { return add_; }
  // 0, 1, 2: "view_preset1" (186), "view_preset2" (256), "view_preset3" (512).
  QPushButton* size_button(int index) const { return size_buttons_.value(index); }
  QString selected_id() const;
  // No tile is selected any more (the documents were discarded).
  void forget_selection() { selected_.clear(); }

Q_SIGNALS:
  void input_selected(const QString& stream_id);
  void input_created(const QString& stream_id);

private:
  void on_tile_selection(InputSmallWidget* tile, bool selected);
  void on_file_loaded(const QString& name);
  void on_config_changed(const QString& name, const QString& section, QObject* origin);
  // The stream id of a name inside the streams folder; empty otherwise.
  QString stream_of(const QString& name) const;
  void clear_tiles();

  QPointer<config::ConfigurationManager> manager_;
  InputsEditorDialogs dialogs_;
  QPushButton* add_;
  QList<QPushButton*> size_buttons_;
  QScrollArea* scroll_;
  QWidget* flow_holder_;
  playback::FlowLayout* flow_;
  QList<InputSmallWidget*> tiles_;
  QSize tile_size_;
  bool size_chosen_ = false;
  bool reloading_ = false;
  QString selected_;
};

}  // namespace corvexa::inputs
