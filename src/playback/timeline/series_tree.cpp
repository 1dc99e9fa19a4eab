/*
 * Builds the panel's widgets and turns the state of the tree view into row lists for drawing. The
 * model holds the items, while expansion, selection and hiding live in the view and are carried
 * over a reload by item key. A search changes which rows are hidden and leaves the model alone.
 * Scrolling, selecting, expanding, searching and reloading lead to rows_changed, after which a
 * listener can ask for the row lists again.
 */
#include "playback/timeline/series_tree.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelection>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <functional>

#include "playback/timeline/series_tree_model.h"
#include "playback/timeline/time_text.h"
#include "playback/timeline/timeline_constants.h"
#include "widgets/fonts.h"
#include "widgets/stylable.h"

namespace corvexa::playback {

namespace {

constexpr const char* EXPAND_ICON = "keyboard_arrow_down_FILL0_wght400_GRAD0_opsz48.svg";
constexpr const char* COLLAPSE_ICON = "keyboard_arrow_up_FILL0_wght400_GRAD0_opsz48.svg";

QFont resized(QFont font, int points) {
  // A font sized in pixels reports a point size of -1 and is left as it is; the lower bound of 1
  // is there because Qt accepts only positive point sizes.
  if (font.pointSize() > 0) font.setPointSize(std::max(1, font.pointSize() + points));
  return font;
}

QFont cursor_font(int points) {
  QFont font = resized(default_font_mono(), points);
  font.setBold(true);
  return font;
}

}  // namespace

SeriesTree::SeriesTree(bool pipeline_mode, bool read_only, QWidget* parent)
    : QWidget(parent), pipeline_mode_(pipeline_mode), model_(new SeriesTreeModel(this)) {
  setMinimumWidth(SERIES_TREE_MIN_WIDTH);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(build_header(read_only));
  layout->addWidget(build_toolbar());
  // Sets view_ rather than returning a widget, so it has to run before the view is added to the
  // layout.
  build_view();
  layout->addWidget(view_, 1);
}

QWidget* SeriesTree::build_header(bool read_only) {
  header_ = new QWidget(this);
  auto* layout = new QVBoxLayout(header_);
  layout->setContentsMargins(4, 0, 4, 0);
  layout->setSpacing(0);
  caption_ = new QLabel(read_only ? tr("Stream time") : tr("Video segment time"), header_);
  caption_->setFont(resized(default_font(), -2));
  layout->addWidget(caption_);
  auto* time_row = new QHBoxLayout;
  time_row->setSpacing(0);
  cursor_main_ = new QLabel(header_);
  cursor_main_->setFont(cursor_font(+3));
  cursor_hundredths_ = new QLabel(header_);
  cursor_hundredths_->setFont(cursor_font(-1));
  time_row->addWidget(cursor_main_, 0, Qt::AlignBottom);
  time_row->addWidget(cursor_hundredths_, 0, Qt::AlignBottom);
  time_row->addStretch();
  layout->addLayout(time_row);
  // Takes up the spare height when set_header_height makes the header taller than its labels,
  // which keeps them at the top.
  layout->addStretch();
  return header_;
}

QWidget* SeriesTree::build_toolbar() {
  auto* bar = new QWidget(this);
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(0, 2, 0, 2);
  layout->setSpacing(2);
  const QFont small = resized(default_font(), -1);
  search_ = new QLineEdit(bar);
  search_->setMaxLength(SEARCH_MAX_LENGTH);
  search_->setFont(small);
  search_->setClearButtonEnabled(true);
  connect(search_, &QLineEdit::textChanged, this, &SeriesTree::apply_search);
  expand_button_ = make_button(bar, TREE_EXPAND_NAME, tr("Expand one more level"));
  collapse_button_ = make_button(bar, TREE_COLLAPSE_NAME, tr("Collapse all"));
  connect(expand_button_, &QToolButton::clicked, this, &SeriesTree::expand_one_level);
  connect(collapse_button_, &QToolButton::clicked, this, &SeriesTree::collapse_all);
  // Needs both buttons to exist already, since it sets their icons without a null check.
  reload_icons();
  layout->addWidget(search_, 1);
  layout->addWidget(expand_button_);
  layout->addWidget(collapse_button_);
  return bar;
}

QToolButton* SeriesTree::make_button(QWidget* parent, const char* name, const QString& tool_tip) {
  // The side follows the height of the small font the search field uses, so the buttons scale with
  // the text beside them.
  const int side = QFontMetrics(resized(default_font(), -1)).height() + 4;
  QToolButton* button = create_stylable_tool_button(parent, name, nullptr, side, side);
  button->setToolTip(tool_tip);
  button->setAutoRaise(true);
  return button;
}

void SeriesTree::reload_icons() {
  expand_button_->setIcon(get_stylable_icon(EXPAND_ICON));
  collapse_button_->setIcon(get_stylable_icon(COLLAPSE_ICON));
}

bool SeriesTree::event(QEvent* event) {
  if (event->type() == QEvent::StyleChange) reload_icons();
  return QWidget::event(event);
}

void SeriesTree::build_view() {
  view_ = new QTreeView(this);
  view_->setModel(model_);
  view_->setHeaderHidden(true);
  view_->setUniformRowHeights(true);
  view_->setSelectionMode(QAbstractItemView::MultiSelection);
  view_->setFont(resized(default_font(), -1));
  // Enabling sorting sorts by whatever the header holds at that moment, so column and order are
  // then set explicitly.
  view_->setSortingEnabled(true);
  view_->sortByColumn(0, Qt::AscendingOrder);
  connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    Q_EMIT scrolled(value);
    Q_EMIT rows_changed();
  });
  // setModel gives the view a new selection model, so this connection has to come after it and
  // would be lost if another model were set later.
  connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &SeriesTree::rows_changed);
  connect(view_, &QTreeView::expanded, this, &SeriesTree::rows_changed);
  connect(view_, &QTreeView::collapsed, this, &SeriesTree::rows_changed);
}

void SeriesTree::set_header_height(int height) { header_->setFixedHeight(height); }

void SeriesTree::set_cursor_time(double seconds) {
  const SplitTimeText text = split_detailed_time(seconds);
  // The point goes with the large label and is left out when there are no hundredths, so no time
  // ends in a bare point.
  cursor_main_->setText(text.hundredths.isEmpty() ? text.main : text.main + QLatin1Char('.'));
  cursor_hundredths_->setText(text.hundredths);
}

QString SeriesTree::caption_text() const { return caption_->text(); }
QString SeriesTree::cursor_main_text() const { return cursor_main_->text(); }
QString SeriesTree::cursor_hundredths_text() const { return cursor_hundredths_->text(); }

// Walks the items depth first, a parent before its children and whether or not they are expanded.
// A visit that returns false skips everything below that item.
template <typename Visit>
void SeriesTree::for_each_index(const QModelIndex& parent, const Visit& visit) const {
  const int rows = model_->rowCount(parent);
  for (int row = 0; row < rows; ++row) {
    const QModelIndex index = model_->index(row, 0, parent);
    if (!visit(index)) continue;
    for_each_index(index, visit);
  }
}

QHash<api::SeriesKey, SeriesTree::ItemState> SeriesTree::save_states() const {
  QHash<api::SeriesKey, ItemState> states;
  const QItemSelectionModel* selection = view_->selectionModel();
  for_each_index({}, [&](const QModelIndex& index) {
    states.insert(model_->key(index), {view_->isExpanded(index), selection->isSelected(index),
                                       view_->isRowHidden(index.row(), index.parent())});
    return true;
  });
  return states;
}

void SeriesTree::restore_states(const QHash<api::SeriesKey, ItemState>& states) {
  QItemSelection selected;
  for_each_index({}, [&](const QModelIndex& index) {
    const auto it = states.constFind(model_->key(index));
    // An item that was not there before the reload keeps the defaults: expanded, not selected and
    // shown.
    if (it == states.constEnd()) return true;
    // Only collapsing is needed, because rebuild has expanded everything just before.
    if (!it->expanded) view_->collapse(index);
    if (it->selected) selected.select(index, index);
    if (it->hidden) view_->setRowHidden(index.row(), index.parent(), true);
    return true;
  });
  // Selecting in one batch raises one selection change instead of one for each item.
  view_->selectionModel()->select(selected, QItemSelectionModel::Select);
}

void SeriesTree::rebuild(const api::SeriesMap& series) {
  // Must come before the model reset, which makes the view forget its expanded, selected and
  // hidden items.
  const QHash<api::SeriesKey, ItemState> states = save_states();
  model_->rebuild(series, pipeline_mode_);
  view_->expandAll();
  restore_states(states);
  Q_EMIT rows_changed();
}

void SeriesTree::apply_search(const QString& text) {
  // Blanks alone count as no search and show everything again; in any other text leading and
  // trailing blanks are part of what is matched.
  const QString needle = text.trimmed().isEmpty() ? QString() : text;
  // Shown: an item that matches, everything above it and everything below it.
  std::function<bool(const QModelIndex&, bool)> visit = [&](const QModelIndex& index,
                                                            bool ancestor_matched) {
    const bool matched =
        !needle.isEmpty() && index.data().toString().contains(needle, Qt::CaseInsensitive);
    bool descendant_matched = false;
    const int rows = model_->rowCount(index);
    // The |= does not short-circuit, so every child is visited and gets its own hidden state even
    // after a sibling has matched.
    for (int row = 0; row < rows; ++row)
      descendant_matched |= visit(model_->index(row, 0, index), ancestor_matched || matched);
    const bool shown = needle.isEmpty() || matched || ancestor_matched || descendant_matched;
    view_->setRowHidden(index.row(), index.parent(), !shown);
    // A match through an ancestor is not reported upwards. If only B matches in A > B > C, then A
    // is shown for its descendant and C for its ancestor, but a sibling of B stays hidden.
    return matched || descendant_matched;
  };
  const int rows = model_->rowCount();
  for (int row = 0; row < rows; ++row) visit(model_->index(row, 0), false);
  // Hiding rows raises neither expanded nor collapsed, so listeners have to be told here.
  Q_EMIT rows_changed();
}

void SeriesTree::expand_one_level() {
  // Depth counts from 0: the first click opens the top-level items, the second their children as
  // well. The counter follows the button, not what was opened by hand, and collapse_all sets it
  // back.
  view_->expandToDepth(expand_depth_);
  ++expand_depth_;
}

void SeriesTree::collapse_all() {
  expand_depth_ = 0;
  view_->collapseAll();
}

// Leaves top and bottom at their defaults; row_entries fills them in afterwards.
RowEntry SeriesTree::entry(const QModelIndex& index) const {
  RowEntry row;
  row.name = index.data().toString();
  row.key = model_->key(index);
  row.selected = view_->selectionModel()->isSelected(index);
  return row;
}

QList<RowEntry> SeriesTree::row_entries() const {
  QList<RowEntry> rows;
  QModelIndex index;
  // indexBelow needs a visible item to start from, so the first top-level row that is not hidden
  // is looked up. If there is none, index stays invalid and the result is empty.
  for (int row = 0; row < model_->rowCount(); ++row) {
    if (view_->isRowHidden(row, {})) continue;
    index = model_->index(row, 0);
    break;
  }
  for (; index.isValid(); index = view_->indexBelow(index)) {
    const QRect rect = view_->visualRect(index);
    // An empty rectangle means the view has not laid the item out. Rows below the viewport are
    // kept, only those above it are dropped.
    if (rect.isEmpty() || rect.bottom() < 0) continue;
    RowEntry row = entry(index);
    row.top = rect.top();
    // QRect::bottom() is top + height - 1, so the height is added instead: a row at 0 of height 20
    // ends at 20, exactly where the next begins.
    row.bottom = rect.top() + rect.height();
    rows.append(row);
  }
  return rows;
}

QList<RowEntry> SeriesTree::shown_entries() const {
  QList<RowEntry> rows;
  for_each_index({}, [&](const QModelIndex& index) {
    // Dropping the whole branch loses no match, because the search keeps every ancestor of a match
    // shown.
    if (view_->isRowHidden(index.row(), index.parent())) return false;
    rows.append(entry(index));
    return true;
  });
  return rows;
}

// The rows from row_entries count from the viewport's top; adding this value turns them into panel
// coordinates.
int SeriesTree::viewport_top() const { return view_->viewport()->mapTo(this, QPoint(0, 0)).y(); }

}  // namespace corvexa::playback
