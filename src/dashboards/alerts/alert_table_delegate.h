#pragma once
// Draws the alert table: unread rows in bold one point larger, dates as
// dd.MM.yyyy hh:mm:ss, the category as its icon, the favourite as a star and
// the attachment state as its picture.
// Event-loop thread only.

#include <QStyledItemDelegate>

namespace corvexa::dashboards {

class AlertTableDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
  enum class Picture { NONE, CATEGORY, FAVOURITE, ATTACHMENT, DATE };
  static Picture picture_of(const QModelIndex& index);
  static void draw_icon(QPainter* painter, const QStyleOptionViewItem& option,
                        const QString& base_name);
};

}  // namespace corvexa::dashboards
