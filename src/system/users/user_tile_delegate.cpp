/*
 * Paints one list item in two passes: the style draws the item's background, then the name and the
 * shared picture go on top. Both the picture's size and its place follow from the item's rectangle
 * and the font height, and the drawn pixmaps are kept in a static cache.
 */
#include "system/users/user_tile_delegate.h"

#include <QApplication>
#include <QHash>
#include <QIcon>
#include <QPainter>

#include "widgets/stylable.h"

namespace corvexa::system {
namespace {

constexpr const char* USER_PICTURE = "user.svg";
constexpr qreal DISABLED_OPACITY = 0.4;

// Every tile shows the same picture: drawn once per theme and size.
QPixmap user_picture(const QSize& size) {
  static QHash<QString, QPixmap> drawn;
  const QString path = get_stylable_path(USER_PICTURE);
  // A changed theme path or size gives a new key, so an old pixmap is not reused; entries stay
  // until the program ends.
  const QString key = QStringLiteral("%1@%2x%3").arg(path).arg(size.width()).arg(size.height());
  auto it = drawn.find(key);
  if (it == drawn.end()) it = drawn.insert(key, QIcon(path).pixmap(size));
  return *it;
}

}  // namespace

void UserTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  QStyleOptionViewItem frame = option;
  initStyleOption(&frame, index);
  // Text and icon are emptied so that the style does not draw its own beneath the tile's.
  frame.text.clear();
  frame.icon = QIcon();
  // The style draws the selection and hover backgrounds of the item.
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &frame, painter, widget);

  painter->save();
  // Set after the background is drawn, so a disabled user's selection keeps full strength. An item
  // without this role's data counts as disabled.
  if (!index.data(ENABLED_ROLE).toBool()) painter->setOpacity(DISABLED_OPACITY);
  const QRect area = option.rect;
  const int line = option.fontMetrics.height();
  const QRect name_rect(area.left(), area.top(), area.width(), line);
  painter->setPen(option.palette.color(QPalette::Text));
  painter->drawText(
      name_rect, Qt::AlignHCenter | Qt::AlignVCenter,
      option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, area.width()));
  // One line is kept for the name and one left free below: with a 148x158 item and a 16-pixel
  // line, the picture is 148x126.
  const QSize picture_size(area.width(), area.height() - 2 * line);
  painter->drawPixmap(QPoint(area.left(), area.top() + line), user_picture(picture_size));
  painter->restore();
}

// The same for every item, which the users list relies on when it turns on uniform item sizes.
QSize UserTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return {WIDTH, HEIGHT};
}

}  // namespace corvexa::system
