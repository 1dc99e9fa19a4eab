#pragma once
// The right pane of windows with a right navigation: icon tabs on the right
// side and, under them, a tool box that starts with the expand button. A
// concrete navigation supplies its icons, its tabs and its extra tool-box
// widgets, then calls build(). Event-loop thread only.

#include <QStringList>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QPushButton;

namespace corvexa::shell {

class TabWidget;
class RightTabsWidget;

// How the navigation's expand button folds its owner's pane away and back:
// the owner's collapseSplitter(false) and restoreSplitter().
struct PaneFolding {
  std::function<void(bool left)> collapse;
  std::function<void()> restore;
};

class RightNavigation : public QWidget {
  Q_OBJECT
public:
  // The owner's splitter folds; none: the button only flips its state.
  explicit RightNavigation(RightTabsWidget* owner, QWidget* parent = nullptr,
                           int horizontal_margins = 0);
  // Any owner with a splitter, for instance a main-area window.
  RightNavigation(PaneFolding folding, QWidget* parent, int horizontal_margins = 0);

  TabWidget* tabs() const { return tabs_; }
  QHBoxLayout* bottom_toolbox() const { return bottom_toolbox_; }
  QPushButton* expand_button() const { return expand_button_; }
  bool is_expanded() const { return expanded_; }

  // Folds the owner's right pane away or brings it back.
  void expand();

protected:
  // Calls, in this order, _icons(), _init_ui() and _extend_bottom_toolbox().
  // Virtual calls do not reach a derived class from a base constructor, so the
  // concrete class calls this at the end of its own.
  void build();

  virtual QStringList _icons() { return {}; }
  virtual void _init_ui() {}
  virtual void _extend_bottom_toolbox() {}

private:
  PaneFolding folding_;
  int horizontal_margins_;
  TabWidget* tabs_ = nullptr;
  QHBoxLayout* bottom_toolbox_ = nullptr;
  QPushButton* expand_button_ = nullptr;
  bool expanded_ = true;
};

}  // namespace corvexa::shell
