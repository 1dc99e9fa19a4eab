#pragma once
// The pipeline's selected inputs: a tile per stream id of `source`/`sources`
// in that order, and an add button whose menu holds the input chooser.
// Choosing stores the ids, moves the analytics rules to the streams' new
// positions and announces the `source` section. Event-loop thread only.

#include <QFrame>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>

class QToolButton;

namespace corvexa::config {
class ConfigurationManager;
}
namespace corvexa::inputs {
class InputSelectWidget;
class InputSmallWidget;
}  // namespace corvexa::inputs
namespace corvexa::playback {
class FlowLayout;
}

namespace corvexa::pipelines {

class SelectedInputsList : public QFrame {
  Q_OBJECT
public:
  static constexpr int MIN_HEIGHT = 250;
  static constexpr int ADD_BUTTON_SIZE = 32;

  SelectedInputsList(config::ConfigurationManager* manager, QWidget* parent = nullptr);

  void reload_ui();
  void stop();
  // What the chooser's "Ok" does.
  void store_selection(const QStringList& stream_ids);

  QStringList shown_ids() const;
  const QList<inputs::InputSmallWidget*>& tiles() const { return tiles_; }
  inputs::InputSelectWidget* chooser() const { return chooser_; }
  QToolButton* add_button() const { return add_; }

private:
  void on_config_loaded(const QString& name);
  void on_config_changed(const QString& name, const QString& section, QObject* origin);
  bool is_shown_stream(const QString& name) const;
  void clear_tiles();

  QPointer<config::ConfigurationManager> manager_;
  inputs::InputSelectWidget* chooser_;
  QToolButton* add_;
  QWidget* flow_holder_;
  playback::FlowLayout* flow_;
  QList<inputs::InputSmallWidget*> tiles_;
  QStringList stream_files_;  // the documents of the tiles shown
  bool rebuilding_ = false;
  QList<QMetaObject::Connection> subscriptions_;
};

}  // namespace corvexa::pipelines
