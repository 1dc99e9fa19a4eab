/*
 * Fills a checkable list with one row per alert category and turns its ticks into comma-joined
 * keys and back. A tick by the user reaches on_item_changed(), which emits the new text.
 * set_text() raises setting_ while it works, so its own changes to the items stay silent. "All"
 * and "None" go through tick_all(), which uses that silence to change many rows and then emits
 * once.
 */
#include "eventbus/channels/alert_types_selection_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include "eventbus/rules/alert_categories.h"
#include "widgets/stylable.h"

namespace corvexa::eventbus {
namespace {

constexpr int MIN_LINES = 6;
constexpr int SMALLER_POINTS = 3;

// A 10 pt font becomes 7 pt. At 3 pt or less it stays as it is, and so does a font set in pixels,
// whose pointSizeF() is -1.
QFont smaller(QFont font) {
  if (font.pointSizeF() > SMALLER_POINTS) font.setPointSizeF(font.pointSizeF() - SMALLER_POINTS);
  return font;
}

}  // namespace

AlertTypesSelectionWidget::AlertTypesSelectionWidget(QWidget* parent)
    : QWidget(parent),
      list_(new QListWidget(this)),
      all_(new QPushButton(tr("All"), this)),
      none_(new QPushButton(tr("None"), this)) {
  for (const AlertCategory& category : alert_types()) {
    auto* item = new QListWidgetItem(get_stylable_icon(QString::fromLatin1(category.icon)),
                                     tr(category.label), list_);
    item->setData(Qt::UserRole, QString::fromLatin1(category.key));
    // Without ItemIsSelectable a row can be ticked but never highlighted as selected.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  list_->setMinimumHeight(fontMetrics().height() * MIN_LINES);

  auto* select = new QLabel(tr("Select"), this);
  for (QWidget* small :
       {static_cast<QWidget*>(select), static_cast<QWidget*>(all_), static_cast<QWidget*>(none_)})
    small->setFont(smaller(small->font()));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(select);
  buttons->addWidget(all_);
  buttons->addWidget(none_);
  buttons->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);

  // Connected after the rows are filled, so the unticked states set above are not announced as
  // user changes.
  connect(list_, &QListWidget::itemChanged, this, &AlertTypesSelectionWidget::on_item_changed);
  connect(all_, &QPushButton::clicked, this, [this] { tick_all(true); });
  connect(none_, &QPushButton::clicked, this, [this] { tick_all(false); });
}

QString AlertTypesSelectionWidget::text() const {
  QStringList keys;
  // Walking the rows gives list order, not the order of ticking: after set_text("b,a") with a
  // listed before b, this returns "a,b".
  for (int row = 0; row < list_->count(); ++row) {
    const QListWidgetItem* item = list_->item(row);
    if (item->checkState() == Qt::Checked) keys << item->data(Qt::UserRole).toString();
  }
  return keys.join(QLatin1Char(','));
}

void AlertTypesSelectionWidget::set_text(const QString& text) {
  const QStringList listed = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
  const QSet<QString> keys(listed.begin(), listed.end());
  // setCheckState() fires itemChanged for every row it really changes; the flag has to cover the
  // whole loop, or listeners would get half-applied selections.
  setting_ = true;
  for (int row = 0; row < list_->count(); ++row) {
    QListWidgetItem* item = list_->item(row);
    item->setCheckState(keys.contains(item->data(Qt::UserRole).toString()) ? Qt::Checked
                                                                           : Qt::Unchecked);
  }
  setting_ = false;
}

void AlertTypesSelectionWidget::tick_all(bool ticked) {
  // An empty text lists no key and so unticks every row. The signal follows even when no row
  // changed.
  set_text(ticked ? all_alert_types_text() : QString());
  Q_EMIT selection_changed(text());
}

void AlertTypesSelectionWidget::on_item_changed(QListWidgetItem*) {
  if (!setting_) Q_EMIT selection_changed(text());
}

}  // namespace corvexa::eventbus
