/*
 * Paints the alert table's cells according to which field their column holds. Plain and date cells
 * go through the base class, which calls back into initStyleOption for the unread font and the
 * date text. Icon cells are painted in two layers: first the styled background without text, then
 * the icon chosen from the cell's value. Columns are recognised by field name, so the drawing does
 * not depend on their order.
 */
#include "dashboards/alerts/alert_table_delegate.h"

#include <QApplication>
#include <QPainter>

#include "dashboards/alerts/alert_record_view.h"
#include "dashboards/store/alert_attachment_status.h"
#include "dashboards/store/alerts_model.h"
#include "eventbus/rules/alert_categories.h"
#include "widgets/stylable.h"

namespace corvexa::dashboards {

inline constexpr const char* STAR_ICON = "star_rate_FILL0_wght400_GRAD0_opsz48.svg";

AlertTableDelegate::Picture AlertTableDelegate::picture_of(const QModelIndex& index) {
  const auto* model = qobject_cast<const AlertsModel*>(index.model());
  // Columns can be identified only on an AlertsModel itself; with another model in between, such
  // as a proxy, cells are drawn as plain text.
  if (!model) return Picture::NONE;
  const int column = index.column();
  if (column == model->fieldIndex(QStringLiteral("alert_type"))) return Picture::CATEGORY;
  if (column == model->fieldIndex(QStringLiteral("is_favorite"))) return Picture::FAVOURITE;
  if (column == model->fieldIndex(QStringLiteral("attachments_status"))) return Picture::ATTACHMENT;
  if (column == model->fieldIndex(QStringLiteral("created_at")) ||
      column == model->fieldIndex(QStringLiteral("received_at")))
    return Picture::DATE;
  return Picture::NONE;
}

void AlertTableDelegate::initStyleOption(QStyleOptionViewItem* option,
                                         const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  if (const auto* model = qobject_cast<const AlertsModel*>(index.model())) {
    // Asks the whole row's record, not this cell, so that all cells of an unread row change
    // together.
    if (is_unread(model->record(index.row()))) {
      option->font.setBold(true);
      option->font.setPointSizeF(option->font.pointSizeF() + 1);
      // The metrics do not follow the font by themselves; left unchanged, the text would be
      // measured and elided with the smaller regular font.
      option->fontMetrics = QFontMetrics(option->font);
    }
  }
  if (picture_of(index) == Picture::DATE) {
    option->text = display_date_time(index.data(Qt::DisplayRole));
    option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  }
}

void AlertTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  const Picture picture = picture_of(index);
  if (picture == Picture::NONE || picture == Picture::DATE) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  // The cell's background and selection, without its raw value.
  QStyleOptionViewItem background = option;
  // Fills in the text along with the selection and colours, so the text can be cleared only
  // afterwards.
  initStyleOption(&background, index);
  background.text.clear();
  const QWidget* widget = option.widget;
  // An option may carry no widget; the application's style then draws the background.
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

  const QVariant value = index.data(Qt::DisplayRole);
  switch (picture) {
    case Picture::CATEGORY: {
      // An unknown category leaves the cell empty, since the icon is looked up only for known
      // alert types.
      const QString key = value.toString();
      if (eventbus::is_alert_type(key))
        draw_icon(painter, option, QString::fromLatin1(eventbus::alert_category(key).icon));
      break;
    }
    case Picture::FAVOURITE:
      if (value.toInt() == 1) draw_icon(painter, option, QString::fromLatin1(STAR_ICON));
      break;
    case Picture::ATTACHMENT:
      draw_icon(painter, option, attachment_status_icon(value.toInt()));
      break;
    default: break;
  }
}

// One line high and square, in the middle of the cell.
void AlertTableDelegate::draw_icon(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QString& base_name) {
  if (base_name.isEmpty()) return;
  // The option is the caller's, without the larger unread font, so icons keep one size in read and
  // unread rows. With a font height of 18, a row 30 high gives a side of 18 and a row 14 high
  // gives 14.
  const int side = qMin(option.fontMetrics.height(), option.rect.height());
  QRect square(0, 0, side, side);
  square.moveCenter(option.rect.center());
  get_stylable_icon(base_name).paint(painter, square);
}

}  // namespace corvexa::dashboards
