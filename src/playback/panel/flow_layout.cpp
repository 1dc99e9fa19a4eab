/*
 * Arranges layout items in wrapping rows. arrange() does the geometry for both callers:
 * heightForWidth() runs it as a dry measurement, setGeometry() runs it to move the items. The
 * layout owns the items in items_ until takeAt() hands one out.
 */
#include "playback/panel/flow_layout.h"

#include <QWidget>

namespace corvexa::playback {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), spacing_(spacing) {
  setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::itemAt(int index) const { return items_.value(index); }

QLayoutItem* FlowLayout::takeAt(int index) {
  // An index past the end gives null, which ends the destructor's delete loop.
  if (index < 0 || index >= items_.size()) return nullptr;
  return items_.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), true); }

QSize FlowLayout::minimumSize() const {
  QSize size;
  for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
  const QMargins margins = contentsMargins();
  return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, false);
}

int FlowLayout::arrange(const QRect& rect, bool test_only) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  int x = area.x();
  int y = area.y();
  int row_height = 0;
  for (QLayoutItem* item : items_) {
    if (item->widget() && item->widget()->isHidden()) continue;
    const QSize hint = item->sizeHint();
    // QRect::right() is x + width - 1, hence the + 1. The first test keeps an item wider than the
    // area on its own row. With width 100, spacing 4 and 40-wide items, the third would span 88 to
    // 128 and wraps.
    if (x > area.x() && x + hint.width() > area.right() + 1) {
      x = area.x();
      y += row_height + spacing_;
      row_height = 0;
    }
    if (!test_only) item->setGeometry(QRect(QPoint(x, y), hint));
    x += hint.width() + spacing_;
    row_height = std::max(row_height, hint.height());
  }
  const QMargins margins = contentsMargins();
  // y already includes the top margin.
  return y + row_height - rect.y() + margins.bottom();
}

}  // namespace corvexa::playback
