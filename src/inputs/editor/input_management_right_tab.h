#pragma once
// The "Input settings" tab: the id, the enabled switch, the name and the type
// of one stream, and the settings page of its type. Loading a stream shows
// its document; the type list stores the type it shows whenever its entry
// changes, loading included.
//
// Event-loop thread only. The manager belongs to the window; stop() ends the
// subscription before the window lets it go.

#include <QList>
#include <QPointer>
#include <QWidget>

#include "config/configuration_manager.h"
#include "inputs/editor/input_type_page.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;

namespace corvexa::shell {
class ToggleSwitch;
}

namespace corvexa::inputs {

class InputManagementRightTab : public QWidget {
  Q_OBJECT
public:
  InputManagementRightTab(const InputTypePageContext& context, QWidget* parent = nullptr);

  // Shows the stream; nothing when its document cannot be had.
  void load_stream(const QString& stream_id);
  // Forgets the stream (its document is gone); the tab shows nothing.
  void unload();
  void stop();

  const QString& stream_id() const { return stream_id_; }
  QLineEdit* id_field() const { return id_; }
  shell::ToggleSwitch* enabled_switch() const { return enabled_; }
  QLineEdit* name_field() const { return name_; }
  QComboBox* type_list() const { return types_; }
  QStackedWidget* pages() const { return pages_; }
  InputTypePage* page(int type) const { return pages_list_.value(type); }

private:
  void on_type_changed(int index);
  void on_name_finished();
  void on_enabled_clicked(bool checked);
  void on_file_loaded(const QString& name);
  void store(const char* key, const QVariant& value);

  InputTypePageContext context_;
  QPointer<config::RawConfigParserNotifable> document_;
  QString stream_id_;
  QWidget* content_;
  QLineEdit* id_;
  shell::ToggleSwitch* enabled_;
  QLineEdit* name_;
  QComboBox* types_;
  QStackedWidget* pages_;
  QList<InputTypePage*> pages_list_;
};

}  // namespace corvexa::inputs
