#pragma once
// Base of every window shown in the main area, as a tab or detached: the
// content with an optional status bar below and navigation pane to the right,
// the window's record and the id that open-or-focus compares.
// Event-loop thread only.

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QWidget>

class QSplitter;

namespace corvexa::shell {

class MainAreaWindow : public QWidget {
  Q_OBJECT
public:
  MainAreaWindow(const QJsonObject& config, const QString& icon_base_name,
                 QWidget* parent = nullptr);

  // Fixed for the window's life; open-or-focus hashes it with the class.
  const QJsonObject& config() const { return config_; }
  QString icon_base_name() const { return icon_base_name_; }
  // The themed path of the icon as it was when the window was made.
  QString icon_name() const { return icon_name_; }
  QString window_name() const { return window_name_; }
  // A window renamed while open (a dashboard) announces it; its tab or
  // detached window takes the new name as its title.
  void set_window_name(const QString& name);
  // 0 until build() ran.
  double unique_id() const { return unique_id_; }

  // The colour of the window's kind, "" when none. Kept in the dynamic
  // property COLOR_ATTR so style sheets and the tab bar read the same value.
  QString tab_color() const;
  void set_tab_color(const QString& colour);

  // The class name without namespace ("LiveStreamFiltered"); used for unique
  // ids and layouts, so every concrete window needs its own Q_OBJECT and must
  // be registered under this very name.
  QString window_class() const;

  void collapseSplitter(bool left = true);
  void restoreSplitter();

  // Stops background work (players, timers, workers); called before the
  // window closes and during the application's close sequence. May run more
  // than once.
  virtual void stop() {}

Q_SIGNALS:
  void window_name_changed(const QString& name);

public:
  // Windows that play recordings move to this moment (an alert's time);
  // the others ignore it.
  virtual void go_to_time(const QDateTime& time) { Q_UNUSED(time); }

  QWidget* main_widget() const { return main_widget_; }
  QWidget* status_widget() const { return status_widget_; }
  QWidget* navi_widget() const { return navi_widget_; }
  QSplitter* splitter() const { return splitter_; }

protected:
  // Concrete windows call build() at the end of their (most derived)
  // constructor, once the fields the building operations need are set: it
  // calls, in order, get_main_area_widget(), get_status_bar(),
  // get_right_navigation(), create_unique_id().
  void build();
  virtual QWidget* get_main_area_widget() = 0;
  virtual QWidget* get_right_navigation() { return nullptr; }
  virtual QWidget* get_status_bar() { return nullptr; }
  // unique_id_candidate(config(), window_class()); single-instance windows
  // pass an empty record.
  virtual double create_unique_id();

private:
  QJsonObject config_;
  QString icon_base_name_;
  QString icon_name_;
  QString window_name_;
  double unique_id_ = 0;
  QWidget* main_widget_ = nullptr;
  QWidget* status_widget_ = nullptr;
  QWidget* navi_widget_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QByteArray splitter_state_;
};

}  // namespace corvexa::shell
