#pragma once
// Draws a device user in the users list as a tile: the name over the user
// picture, dimmed when the user is disabled, framed when selected. One view
// draws a whole role's tiles, so a list of a thousand users is one widget.
// Event-loop thread only.

#include <QStyledItemDelegate>

namespace corvexa::system {

class UserTileDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  static constexpr int WIDTH = 148;
  static constexpr int HEIGHT = 158;
  // The item data role telling whether the user is enabled.
  static constexpr int ENABLED_ROLE = Qt::UserRole + 1;

  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace corvexa::system
