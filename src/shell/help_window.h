#pragma once
// The help window: contents, keyword index and full-text search of the help
// collections beside a page browser with zoom, quick highlight and history.
// One instance; it has its own help engine, rebuilt every time it opens.
// Event-loop thread only.

#include <QMetaObject>
#include <QUrl>

#include "shell/main_area_window.h"

class QHelpEngine;
class QLineEdit;
class QTabWidget;

namespace corvexa::shell {

class HelpBrowser;

inline constexpr const char* ICON_HELP = "help_center_FILL0_wght300_GRAD0_opsz48.svg";

class HelpWindow : public MainAreaWindow {
  Q_OBJECT
public:
  explicit HelpWindow(QWidget* parent = nullptr);

  void stop() override;

  // A page of the help collections is shown and, when the contents tree has
  // an entry for it, that entry is selected and expanded; http and https go
  // to the desktop's browser.
  void show_link(const QUrl& link);
  // Every match of the case-insensitive regular expression in the shown page
  // gets the highlight colour; an empty or invalid expression removes it.
  void quick_highlight(const QString& expression);

  QHelpEngine* help_engine() const { return engine_; }
  HelpBrowser* browser() const { return browser_; }
  QTabWidget* navigation_tabs() const { return tabs_; }
  QLineEdit* highlight_field() const { return highlight_field_; }

protected:
  QWidget* get_main_area_widget() override;
  double create_unique_id() override;

private:
  QWidget* create_navigation();
  QWidget* create_search_tab();
  QWidget* create_page_side();
  QWidget* create_tool_row();
  void open_link(const QUrl& link);
  void show_page(const QUrl& link);
  void select_in_contents(const QUrl& link);

  QHelpEngine* engine_ = nullptr;
  HelpBrowser* browser_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QLineEdit* highlight_field_ = nullptr;
  // A page asked for before the contents tree was built is selected once it is.
  QUrl pending_selection_;
  QMetaObject::Connection link_listener_;
};

// Makes open_help_window() create this window.
void register_help_window_class();

}  // namespace corvexa::shell
