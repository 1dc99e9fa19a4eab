/*
 * Shows one alert record as labels, buttons and an attachment player. The constructor builds the
 * children line by line and ends in the cleared state; from then on a record arrives either as a
 * new selection or as a change to the row already shown. Both fill the texts the same way and
 * differ in what they tell the player. Button clicks are passed on as signals, and the widget
 * itself changes neither the record nor the star in response.
 */
#include "dashboards/alerts/alert_details_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "dashboards/alerts/alert_record_view.h"
#include "dashboards/alerts/attachment_player.h"
#include "eventbus/rules/alert_categories.h"
#include "widgets/stylable.h"

namespace corvexa::dashboards {

namespace {

constexpr const char* STAR_ON = "star_rate_FILL0_wght400_GRAD0_opsz48.svg";
constexpr const char* STAR_OFF = "star_rate_FILL0_wght400_GRAD0_opsz48_not.svg";
constexpr int STAR_SIZE = 24;
constexpr int MINIMUM_WIDTH = 320;

}  // namespace

AlertDetailsWidget::AlertDetailsWidget(const shell::AppServices& services,
                                       std::chrono::milliseconds player_delay, QWidget* parent)
    : QWidget(parent) {
  setMinimumWidth(MINIMUM_WIDTH);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(build_title_line());
  message_ = new QLabel(this);
  message_->setWordWrap(false);
  // Alert text is shown literally; with the label's default format, text that looks like HTML
  // would be rendered as markup.
  message_->setTextFormat(Qt::PlainText);
  message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(message_);
  device_ = new QLabel(this);
  layout->addWidget(device_);
  layout->addWidget(build_link_line());
  player_ = new AttachmentPlayer(services, player_delay, this);
  // The stretch of 1 gives the player the height left over by the text and button lines.
  layout->addWidget(player_, 1);
  layout->addWidget(build_time_line());
  // Must come last, because it touches the labels, the buttons and the player created above.
  clear();
}

QWidget* AlertDetailsWidget::build_title_line() {
  auto* line = new QWidget(this);
  auto* layout = new QHBoxLayout(line);
  layout->setContentsMargins(0, 0, 0, 0);
  icon_ = new QLabel(line);
  title_ = new QLabel(line);
  title_->setTextFormat(Qt::PlainText);
  QFont font = title_->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() + 2);
  title_->setFont(font);
  star_ = new QPushButton(line);
  star_->setFlat(true);
  star_->setFixedSize(STAR_SIZE, STAR_SIZE);
  star_->setIconSize(QSize(STAR_SIZE, STAR_SIZE));
  star_->setToolTip(tr("Favourite"));
  // Connected signal to signal: the star keeps its icon on a click and changes when a record with
  // the new favourite value is shown.
  connect(star_, &QPushButton::clicked, this, &AlertDetailsWidget::favourite_clicked);
  layout->addWidget(icon_);
  layout->addWidget(title_, 1);
  layout->addWidget(star_);
  return line;
}

QWidget* AlertDetailsWidget::build_link_line() {
  auto* line = new QWidget(this);
  auto* layout = new QHBoxLayout(line);
  layout->setContentsMargins(0, 0, 0, 0);
  // The leading stretch pushes the buttons to the right, and hidden ones leave no gap between the
  // others.
  layout->addStretch(1);
  stream_archive_ = new QPushButton(tr("Stream archive"), line);
  pipeline_archive_ = new QPushButton(tr("Pipeline archive"), line);
  pipeline_live_ = new QPushButton(tr("Pipeline live"), line);
  connect(stream_archive_, &QPushButton::clicked, this,
          &AlertDetailsWidget::stream_archive_clicked);
  connect(pipeline_archive_, &QPushButton::clicked, this,
          &AlertDetailsWidget::pipeline_archive_clicked);
  connect(pipeline_live_, &QPushButton::clicked, this, &AlertDetailsWidget::pipeline_live_clicked);
  for (QPushButton* button : {stream_archive_, pipeline_archive_, pipeline_live_})
    layout->addWidget(button);
  return line;
}

QWidget* AlertDetailsWidget::build_time_line() {
  auto* line = new QWidget(this);
  auto* layout = new QHBoxLayout(line);
  layout->setContentsMargins(0, 0, 0, 0);
  created_ = new QLabel(line);
  synchronized_ = new QLabel(line);
  synchronized_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  layout->addWidget(created_);
  layout->addStretch(1);
  layout->addWidget(synchronized_);
  return line;
}

void AlertDetailsWidget::bind(const QSqlRecord& record) {
  show_texts(record);
  player_->show_row(record);
}

// Leaves the selection as it is: the player gets row_changed instead of show_row, so a mere read
// mark or favourite change is not presented to it as a new alert.
void AlertDetailsWidget::refresh(const QSqlRecord& record) {
  show_texts(record);
  player_->row_changed(record);
}

void AlertDetailsWidget::show_texts(const QSqlRecord& record) {
  const QString category = record.value(QStringLiteral("alert_type")).toString();
  // The icon is a square as high as the title's enlarged bold font, so both fill the same line.
  const int side = QFontMetrics(title_->font()).height();
  // The category is looked up only after its key is known to be an alert type. For other keys the
  // icon is cleared, or the previous alert's icon would stay beside the new title.
  if (eventbus::is_alert_type(category))
    icon_->setPixmap(get_stylable_icon(QString::fromLatin1(eventbus::alert_category(category).icon))
                         .pixmap(side, side));
  else
    icon_->clear();
  title_->setText(record.value(QStringLiteral("title")).toString());
  star_->setIcon(get_stylable_icon(favourite(record) == 1 ? STAR_ON : STAR_OFF));
  // Undoes the disabling done by clear(), which leaves no alert to mark as favourite.
  star_->setEnabled(true);
  message_->setText(reduce_double_line_breaks(record.value(QStringLiteral("message")).toString()));
  device_->setText(record.value(QStringLiteral("device_name")).toString());
  const QJsonObject tags = alert_tags(record);
  // The presence of a tag decides, not its value: tags with just "source" show the stream button,
  // tags with just "pipeline" show both pipeline buttons, and missing or broken tags show none.
  const bool pipeline = tags.contains(QLatin1String("pipeline"));
  stream_archive_->setVisible(tags.contains(QLatin1String("source")));
  pipeline_archive_->setVisible(pipeline);
  pipeline_live_->setVisible(pipeline);
  created_->setText(tr("created") + " " +
                    display_date_time(record.value(QStringLiteral("created_at"))));
  synchronized_->setText(tr("synchronized") + " " +
                         display_date_time(record.value(QStringLiteral("received_at"))));
}

// Also serves as the initial state. The star is disabled and the video buttons hidden, so no click
// can refer to an alert that is no longer shown.
void AlertDetailsWidget::clear() {
  icon_->clear();
  title_->clear();
  star_->setIcon(get_stylable_icon(STAR_OFF));
  star_->setEnabled(false);
  message_->clear();
  device_->clear();
  for (QPushButton* button : {stream_archive_, pipeline_archive_, pipeline_live_})
    button->setVisible(false);
  created_->clear();
  synchronized_->clear();
  player_->clear();
}

void AlertDetailsWidget::stop() {
  // Cuts the connections from the buttons to this widget, so later clicks emit none of its
  // signals; the buttons themselves stay in place.
  for (QPushButton* button : {star_, stream_archive_, pipeline_archive_, pipeline_live_})
    button->disconnect(this);
  player_->stop();
}

}  // namespace corvexa::dashboards
