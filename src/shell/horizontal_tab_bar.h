#pragma once
// Plain square icon tabs for the right navigations: the tab's own icon (or
// entry i of the icon list) inset by a margin, the text as tool tip only, and
// for closable bars a small close button in the tab's top-left corner.
// Event-loop thread only.

#include <QList>
#include <QStringList>
#include <QTabBar>

#include "shell/svg_icon_cache.h"

class QToolButton;

namespace corvexa::shell {

class HorizontalTabBar : public QTabBar {
  Q_OBJECT
public:
  explicit HorizontalTabBar(const QStringList& icons = {}, int base_size = 48,
                            bool hide_first_close = false, QWidget* parent = nullptr);

  int margin() const;
  void set_closable(bool closable);
  bool closable() const { return closable_; }
  // Our own close button of tab `index` (none when the bar is not closable).
  QToolButton* close_button(int index) const;
  // Theme change: the list's pixmaps are rendered again.
  void reload_icons();
  int cached_icons() const { return cache_.size(); }

protected:
  QSize tabSizeHint(int index) const override;
  QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
  void paintEvent(QPaintEvent* event) override;
  void tabInserted(int index) override;
  void tabRemoved(int index) override;
  void tabLayoutChange() override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void sync_close_buttons();
  void place_close_buttons();

  QStringList icons_;
  int base_size_;
  bool hide_first_close_;
  bool closable_ = false;
  QList<QToolButton*> close_buttons_;
  SvgIconCache cache_;
};

}  // namespace corvexa::shell
