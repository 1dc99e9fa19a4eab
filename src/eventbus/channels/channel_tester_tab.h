#pragma once
// "Tester settings": sends a test message through the selected channel from
// the console and shows what happened. The run happens on a worker of the
// global pool; its output lines, the cursor and the button come back to the
// event-loop thread. One run at a time (the button is disabled meanwhile).

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "notify/notify_settings.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace corvexa::config {
class ConfigurationManager;
}

class QsciScintilla;

namespace corvexa::eventbus {

class ChannelTesterTab : public QWidget {
  Q_OBJECT
public:
  using SettingsSource = std::function<notify::NotifySettings()>;

  ChannelTesterTab(config::ConfigurationManager* manager, SettingsSource settings,
                   QWidget* parent = nullptr);

  // Empty: no channel.
  void select_channel_config(const QString& section);
  const QString& section() const { return section_; }
  void run();
  bool running() const { return running_; }

  QPushButton* run_button() const { return run_; }
  QLineEdit* name_field() const { return name_; }
  QsciScintilla* message_editor() const { return message_; }
  QPlainTextEdit* output() const { return output_; }

Q_SIGNALS:
  void run_finished();

private:
  void refill();
  void on_configuration_changed(const QString& name, const QString& section, QObject* origin);
  void append_line(const QString& text);
  void finish_run();

  config::ConfigurationManager* manager_;
  SettingsSource settings_;
  QString section_;
  bool running_ = false;
  QPushButton* run_;
  QLineEdit* name_;
  QsciScintilla* message_;
  QPlainTextEdit* output_;
};

}  // namespace corvexa::eventbus
