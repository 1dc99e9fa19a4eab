/*
 * Shows the playing media, its codec, its counters and a bit rate chart, all filled from key/value
 * records. The constructor builds the optional segment row, the chart and the grid from top to
 * bottom; after that the show functions only change texts and add chart values. The JSON variants
 * convert the record to a map and share the same path. A key absent from a record leaves its
 * display as it was, so partial records can be applied one after another.
 */
#include "playback/panel/media_info_widget.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

#include "playback/panel/panel_charts.h"
#include "playback/realtime_chart.h"
#include "widgets/fonts.h"
#include "widgets/stylable.h"

namespace corvexa::playback {
namespace {

const char* const SEGMENT_ICON = "camera_roll_FILL0_wght300_GRAD0_opsz48.svg";
constexpr int SEGMENT_ICON_SIZE = 50;

bool is_rtsp(const QString& media_name) {
  return media_name.startsWith(QLatin1String("rtsp"), Qt::CaseInsensitive);
}

// Turns a media name into something that can be opened as a link. A Windows path such as
// "C:/clips/a.mp4" parses as a URL with the one-letter scheme "c", so a scheme of length 1 counts
// as a path too, like no scheme at all. Names with longer schemes pass through unchanged.
QUrl media_url(const QString& media_name) {
  const QUrl url(media_name);
  // A local file the player opened by its path.
  if (url.scheme().isEmpty() || url.scheme().size() == 1) return QUrl::fromLocalFile(media_name);
  return url;
}

// Three points smaller than the monospace default, but at least 6: 10 becomes 7, and 8 becomes 6
// rather than 5.
QFont grid_font() {
  QFont font = default_font_mono();
  font.setPointSize(std::max(6, font.pointSize() - 3));
  return font;
}

}  // namespace

MediaInfoWidget::MediaInfoWidget(bool show_video_segments, QWidget* parent) : QWidget(parent) {
  setObjectName("mediaInfo");
  auto* layout = new QVBoxLayout(this);
  // Without the segment row, icon_label_ and media_label_ stay null, so code using them has to
  // check. The chart and the grid labels exist in every case.
  if (show_video_segments) build_segment_row(layout);
  bitrate_chart_ = make_bitrate_chart(this);
  layout->addWidget(bitrate_chart_);
  build_grid(layout);
  layout->addStretch(1);
}

void MediaInfoWidget::build_segment_row(QVBoxLayout* layout) {
  auto* row = new QHBoxLayout;
  icon_label_ = new QLabel(this);
  icon_label_->setFixedSize(SEGMENT_ICON_SIZE, SEGMENT_ICON_SIZE);
  reload_icon();
  row->addWidget(icon_label_);
  auto* texts = new QVBoxLayout;
  auto* caption = new QLabel(tr("Video segment"), this);
  caption->setObjectName("videoSegment");
  media_label_ = new QLabel(tr("No media"), this);
  // Rich text is set explicitly because show_media_info() fills the label with an anchor. Text
  // from a record must therefore be HTML-escaped before it goes in.
  media_label_->setTextFormat(Qt::RichText);
  media_label_->setWordWrap(true);
  // QLabel does not open links itself by default; it emits linkActivated with the href, which is
  // handed to the desktop's handler here.
  connect(media_label_, &QLabel::linkActivated, this,
          [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
  texts->addWidget(caption);
  texts->addWidget(media_label_);
  row->addLayout(texts, 1);
  layout->addLayout(row);
}

void MediaInfoWidget::build_grid(QVBoxLayout* layout) {
  auto* grid = new QGridLayout;
  const QFont font = grid_font();
  // Every grid label, caption or value, is created here so that all share one font. The lambda
  // holds the font by reference and must not outlive this function.
  const auto label = [this, &font](const QString& text) {
    auto* created = new QLabel(text, this);
    created->setFont(font);
    return created;
  };
  // Captions sit on even rows with their values on the odd row below. The codec spans both
  // columns, while the counters stand in pairs.
  codec_label_ = label(tr("Unknown"));
  read_bytes_label_ = label(QStringLiteral("0"));
  decoded_video_label_ = label(QStringLiteral("0"));
  displayed_pictures_label_ = label(QStringLiteral("0"));
  lost_pictures_label_ = label(QStringLiteral("0"));
  grid->addWidget(label(tr("Codec")), 0, 0, 1, 2);
  grid->addWidget(codec_label_, 1, 0, 1, 2);
  grid->addWidget(label(tr("Read bytes")), 2, 0);
  grid->addWidget(label(tr("Decoded video")), 2, 1);
  grid->addWidget(read_bytes_label_, 3, 0);
  grid->addWidget(decoded_video_label_, 3, 1);
  grid->addWidget(label(tr("Displayed pictures")), 4, 0);
  grid->addWidget(label(tr("Lost pictures")), 4, 1);
  grid->addWidget(displayed_pictures_label_, 5, 0);
  grid->addWidget(lost_pictures_label_, 5, 1);
  layout->addLayout(grid);
}

QString MediaInfoWidget::media_link_text(const QString& media_name) {
  if (is_rtsp(media_name)) return media_name;
  // Taking path() first drops any query or fragment, so "/rec/0001.mp4" gives "0001.mp4" with
  // nothing trailing. A path that ends in a slash gives an empty text.
  return QFileInfo(media_url(media_name).path()).fileName();
}

void MediaInfoWidget::show_media_info(const QVariantMap& record) {
  if (media_label_ && record.contains(QStringLiteral("media_name"))) {
    const QString media_name = record.value(QStringLiteral("media_name")).toString();
    const QString text = media_link_text(media_name);
    // The encoded link can contain sequences such as %20. The two-argument arg() below replaces
    // both placeholders in a single pass, so these are not mistaken for further placeholders as
    // they could be with chained arg() calls.
    const QString link = media_url(media_name).toString(QUrl::FullyEncoded);
    // The link colour is part of the look the users know: red, not a theme colour.
    media_label_->setText(QStringLiteral("<a href=\"%1\" style=\"color: red;\">%2</a>")
                              .arg(link.toHtmlEscaped(), text.toHtmlEscaped()));
    media_label_->setToolTip(tr("<b>Click to download</b>") + QStringLiteral("<br>") +
                             text.toHtmlEscaped());
  }
  if (record.contains(QStringLiteral("codec")))
    codec_label_->setText(record.value(QStringLiteral("codec")).toString());
}

void MediaInfoWidget::show_media_info_json(const QJsonObject& record) {
  show_media_info(record.toVariantMap());
}

void MediaInfoWidget::show_media_stats(const QVariantMap& record) {
  // Pairs record keys with the labels that show them; a new counter needs a label and one row
  // here. The bit rate is handled apart because it feeds the chart.
  const struct {
    const char* key;
    QLabel* label;
  } shown[] = {
      {"demux_read_bytes", read_bytes_label_},
      {"decoded_video", decoded_video_label_},
      {"displayed_pictures", displayed_pictures_label_},
      {"lost_pictures", lost_pictures_label_},
  };
  for (const auto& entry : shown) {
    const auto value = record.constFind(QString::fromLatin1(entry.key));
    if (value != record.cend()) entry.label->setText(value->toString());
  }
  const auto bitrate = record.constFind(QStringLiteral("demux_bitrate"));
  if (bitrate != record.cend()) {
    // A value that does not convert to a number adds nothing to the chart, instead of a misleading
    // 0.
    bool ok = false;
    const double kbps = bitrate->toDouble(&ok);
    if (ok) bitrate_chart_->add_value(kbps);
  }
}

void MediaInfoWidget::show_media_stats_json(const QJsonObject& record) {
  show_media_stats(record.toVariantMap());
}

// Leaves the labels blank, not at the initial "0" or "Unknown", until the next record fills them.
// Only media_label_ can be null in this list.
void MediaInfoWidget::clear() {
  for (QLabel* label : {media_label_, codec_label_, read_bytes_label_, decoded_video_label_,
                        displayed_pictures_label_, lost_pictures_label_}) {
    if (!label) continue;
    label->clear();
    label->setToolTip(QString());
  }
  bitrate_chart_->clear();
}

void MediaInfoWidget::reload_icon() {
  if (icon_label_)
    icon_label_->setPixmap(
        get_stylable_icon(SEGMENT_ICON).pixmap(SEGMENT_ICON_SIZE, SEGMENT_ICON_SIZE));
}

// The pixmap is rendered once from the icon, so a style change has to render it again to follow
// the new theme.
void MediaInfoWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::StyleChange) reload_icon();
}

}  // namespace corvexa::playback
