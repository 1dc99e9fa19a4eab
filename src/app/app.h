#pragma once
// The main window: it owns the shared objects (handed to every window it
// makes as its services), the logo and tool bars, the left pane beside the
// main area and the busy bar, and it runs the exit question and the close
// sequence.
// Event-loop thread only; its notifications are delivered on that thread.

#include <QUrl>

#include "app/exit_question.h"
#include "shell/shell_window.h"

class QHelpEngine;
class QSplitter;

namespace corvexa {

class IndicatorProgressBar;
class LogoToolbar;
class Splash;

inline constexpr const char* APP_TITLE = "Corvexa\u2122";
inline constexpr int QMARGIN = 2;
inline const QRect MAIN_WINDOW_SIZE{0, 0, 1600, 900};

struct AppTiming {
  ExitQuestionTiming exit_question;
  int splash_hide_ms = 2000;
};

class App : public shell::ShellWindow {
  Q_OBJECT
public:
  explicit App(Splash* splash, AppTiming timing = {});

  void start_inidicator(int auto_stop_sec = 0);
  void stop_inidicator();

  QSize main_area_size() const;
  void collapseSplitter(bool left = true) override;
  void restoreSplitter() override;
  void show_fullscreen() override;
  void closeShortcut();
  // Runs the close sequence without the exit question (termination signals).
  void close_without_question();
  // Opens the welcome tab, or brings it to the front.
  void add_welcome_window();

  LogoToolbar* logo_toolbar() const { return logo_; }
  QHelpEngine* help_engine() const { return help_engine_; }
  IndicatorProgressBar* busy_bar() const { return busy_bar_; }
  bool in_close_sequence() const { return in_close_sequence_; }

Q_SIGNALS:
  void indicate_working(int auto_stop_sec);
  void indicate_stop();
  // The window was exposed for the first time (start-up timing).
  void first_shown();

protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void create_shared_objects();
  void create_registry();
  void create_discovery_and_latency();
  void create_communicators();
  void create_shared_sync();
  void create_help_engine();
  void create_components();
  void create_left_navigation();
  void centre_on_screen();
  bool confirm_exit();
  void closeApp();

  Splash* splash_;
  AppTiming timing_;
  LogoToolbar* logo_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QHelpEngine* help_engine_ = nullptr;
  IndicatorProgressBar* busy_bar_ = nullptr;
  QByteArray splitter_state_;
  bool in_close_sequence_ = false;
  bool shown_once_ = false;
  Qt::WindowStates last_state_ = Qt::WindowNoState;
};

}  // namespace corvexa
