#pragma once
// Base of window contents with a right navigation: a splitter with the main
// widget (and an optional status widget under it) on the left and the
// navigation on the right. The concrete class supplies the parts, then calls
// build(). Event-loop thread only.

#include <QList>
#include <QMargins>
#include <QString>
#include <QWidget>

class QSplitter;

namespace corvexa::shell {

class RightNavigation;

struct RightTab {
  QWidget* widget;
  QString name;
  QString icon_base_name;
};

class RightTabsWidget : public QWidget {
  Q_OBJECT
public:
  explicit RightTabsWidget(QWidget* parent = nullptr);

  RightNavigation* navigation() const { return navigation_; }
  QSplitter* splitter() const { return splitter_; }

  // Removes (and closes) every navigation tab but the first, then lets the
  // concrete class stop its own work.
  void stop();
  void set_content_margins(const QMargins& margins);
  // left: fold the main pane away; otherwise the navigation pane.
  void collapseSplitter(bool left);
  void restoreSplitter();

protected:
  // Calls get_main_area_widget(), get_initial_tabs() and get_status_bar() in
  // this order and lays them out.
  void build();

  virtual QWidget* get_main_area_widget() = 0;
  virtual QList<RightTab> get_initial_tabs() = 0;
  virtual QWidget* get_status_bar() { return nullptr; }
  virtual void stop_widget() {}

private:
  QSplitter* splitter_ = nullptr;
  RightNavigation* navigation_ = nullptr;
  QList<int> saved_sizes_;
};

}  // namespace corvexa::shell
