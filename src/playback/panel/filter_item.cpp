/*
 * Shows a clickable label whose look follows its selected state. Both set_selected() and a left
 * click change that state and rebuild the style sheet, but only the click emits toggled, so an
 * owner can set many tiles without a signal for each.
 */
#include "playback/panel/filter_item.h"

#include <QMouseEvent>

#include "playback/panel/filter_texts.h"

namespace corvexa::playback {

FilterItem::FilterItem(const QString& text, const QString& data, const QString& metric_type,
                       QWidget* parent)
    : QLabel(text, parent), data_(data) {
  setObjectName("filterItem");
  setProperty(METRIC_TYPE_PROPERTY, metric_type);
  setCursor(Qt::PointingHandCursor);
  setToolTip(data);
  apply_look();
}

QString FilterItem::metric_type() const { return property(METRIC_TYPE_PROPERTY).toString(); }

void FilterItem::set_selected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  apply_look();
}

QString FilterItem::background() const {
  return selected_ ? filter_tile_color(metric_type()) : QStringLiteral("transparent");
}

void FilterItem::apply_look() {
  // The group colours are dark: a selected tile's text takes the theme's
  // bright text colour to stay readable on them.
  const QString text_color =
      selected_ ? QStringLiteral("palette(bright-text)") : QStringLiteral("palette(window-text)");
  // The rule matches the object name set in the constructor; under another name the tile would
  // lose its background and border.
  setStyleSheet(QStringLiteral("QLabel#filterItem { background-color: %1; color: %2; border: 1px "
                               "solid palette(mid); border-radius: 4px; padding: 2px 6px; }")
                    .arg(background(), text_color));
}

void FilterItem::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // A press that is dragged off the tile and released outside does not toggle it. The event
  // position is relative to the tile, as rect() is.
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  selected_ = !selected_;
  apply_look();
  Q_EMIT toggled(selected_);
}

}  // namespace corvexa::playback
