/*
 * Puts a column of icon tabs above a tool box whose first button folds the owner's pane away and
 * back. Folding runs through two callbacks, so any owner with a splitter fits; a RightTabsWidget
 * is wrapped into them here. build() must run before expand(), which restyles the button made
 * there.
 */
#include "shell/right_navigation.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "shell/right_tabs_widget.h"
#include "shell/tab_widget.h"
#include "widgets/stylable.h"

namespace corvexa::shell {

namespace {

// The callbacks hold the bare owner pointer, so the owner must outlive the navigation. Without an
// owner both stay empty, which expand() tests before calling.
PaneFolding folding_of(RightTabsWidget* owner) {
  if (!owner) return {};
  return {[owner](bool left) { owner->collapseSplitter(left); },
          [owner] { owner->restoreSplitter(); }};
}

}  // namespace

RightNavigation::RightNavigation(RightTabsWidget* owner, QWidget* parent, int horizontal_margins)
    : RightNavigation(folding_of(owner), parent, horizontal_margins) {}

RightNavigation::RightNavigation(PaneFolding folding, QWidget* parent, int horizontal_margins)
    : QWidget(parent), folding_(std::move(folding)), horizontal_margins_(horizontal_margins) {
  setObjectName("RightNavigation");
}

void RightNavigation::build() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  tabs_ = new TabWidget(this, _icons());
  tabs_->setObjectName("rightNavigation");
  tabs_->setTabPosition(QTabWidget::East);
  layout->addWidget(tabs_, 1);

  bottom_toolbox_ = new QHBoxLayout();
  bottom_toolbox_->setContentsMargins(0, 0, 0, 0);
  expand_button_ = create_stylable_button("expandButtonRight", 24, 24, [this] { expand(); });
  expand_button_->setParent(this);
  expand_button_->setProperty("expanded", expanded_);
  bottom_toolbox_->addWidget(expand_button_, 0, Qt::AlignLeft);
  layout->addLayout(bottom_toolbox_);

  _init_ui();
  _extend_bottom_toolbox();
  bottom_toolbox_->addStretch(1);
  // Measured last, since the bar's width depends on the tabs _init_ui() added: a 48-pixel bar with
  // margins of 4 gives 52.
  setMinimumWidth(tabs_->tabBar()->sizeHint().width() + horizontal_margins_);
}

void RightNavigation::expand() {
  if (expanded_ && folding_.collapse)
    folding_.collapse(false);
  else if (!expanded_ && folding_.restore)
    folding_.restore();
  expanded_ = !expanded_;
  set_stylable_element_property(expand_button_, "expanded", expanded_);
}

}  // namespace corvexa::shell
