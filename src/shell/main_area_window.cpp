/*
 * Lays out the frame main-area windows share: a horizontal splitter whose first pane stacks the
 * content over an optional status bar and whose second pane, when supplied, is the navigation. The
 * constructor only records its arguments and sets widget attributes. build() then asks the virtual
 * operations for the parts and computes the id last. Until it has run the splitter is null, so
 * folding and restoring do nothing.
 */
#include "shell/main_area_window.h"

#include <QHBoxLayout>
#include <QSplitter>
#include <QVBoxLayout>

#include "core/resource_names.h"
#include "shell/window_openers.h"
#include "widgets/stylable.h"

namespace corvexa::shell {

MainAreaWindow::MainAreaWindow(const QJsonObject& config, const QString& icon_base_name,
                               QWidget* parent)
    : QWidget(parent),
      config_(config),
      icon_base_name_(icon_base_name),
      icon_name_(get_stylable_path(icon_base_name)) {
  setObjectName("MainAreaWindow");
  setAttribute(Qt::WA_DeleteOnClose);
  // The style sheets give main-area windows their own background.
  setAttribute(Qt::WA_StyledBackground);
  setAutoFillBackground(true);
}

QString MainAreaWindow::tab_color() const { return property(COLOR_ATTR).toString(); }

void MainAreaWindow::set_tab_color(const QString& colour) {
  set_stylable_element_property(this, COLOR_ATTR, colour);
}

// For corvexa::shell::MainAreaWindow the last separator is at 14, so the text from 16 on is
// returned. A name without a namespace comes back whole.
QString MainAreaWindow::window_class() const {
  const QString name = QString::fromLatin1(metaObject()->className());
  const qsizetype separator = name.lastIndexOf("::");
  return separator < 0 ? name : name.mid(separator + 2);
}

void MainAreaWindow::build() {
  auto* box = new QHBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setObjectName("splitter");
  box->addWidget(splitter_);

  auto* content = new QWidget(splitter_);
  auto* content_box = new QVBoxLayout(content);
  content_box->setContentsMargins(0, 0, 0, 0);
  main_widget_ = get_main_area_widget();
  if (main_widget_) content_box->addWidget(main_widget_, 100);
  status_widget_ = get_status_bar();
  if (status_widget_) content_box->addWidget(status_widget_);
  splitter_->addWidget(content);

  navi_widget_ = get_right_navigation();
  if (navi_widget_) splitter_->addWidget(navi_widget_);
  // Runs after the last pane was added, because it covers only panes present now. A pane that is
  // not collapsible keeps its minimum size when folded.
  for (int pane = 0; pane < splitter_->count(); ++pane) splitter_->setCollapsible(pane, false);
  splitter_->setStretchFactor(0, 5);

  unique_id_ = create_unique_id();
}

double MainAreaWindow::create_unique_id() { return unique_id_candidate(config_, window_class()); }

void MainAreaWindow::collapseSplitter(bool left) {
  if (!splitter_) return;
  splitter_state_ = splitter_->saveState();
  // The sizes act as weights that the splitter scales to its own width, so 0 and 1 give the second
  // pane all the spare room.
  splitter_->setSizes(left ? QList<int>{0, 1} : QList<int>{1, 0});
}

void MainAreaWindow::restoreSplitter() {
  if (splitter_ && !splitter_state_.isEmpty()) splitter_->restoreState(splitter_state_);
}

void MainAreaWindow::set_window_name(const QString& name) {
  // An unchanged name emits nothing.
  if (name == window_name_) return;
  window_name_ = name;
  Q_EMIT window_name_changed(name);
}

}  // namespace corvexa::shell
