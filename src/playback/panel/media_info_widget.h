#pragma once
// The "Media info" tab: what the player is playing (the media as a link to
// download it, the codec), its bit rate as a real-time chart, and the read,
// decoded, displayed and lost counters of the player's statistics records.
// The window connects the player's media_info_signal and media_stats_signal
// to the show_* functions; without a player the initial texts stay.
// Event-loop thread only.

#include <QJsonObject>
#include <QVariantMap>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace corvexa::playback {

class RealtimeChart;

class MediaInfoWidget : public QWidget {
  Q_OBJECT
public:
  explicit MediaInfoWidget(bool show_video_segments = true, QWidget* parent = nullptr);

  // A media information record: media_name (the URL or file opened) and codec.
  void show_media_info(const QVariantMap& record);
  void show_media_info_json(const QJsonObject& record);
  // A statistics record: demux_read_bytes, demux_bitrate (kbps), decoded_video,
  // displayed_pictures and lost_pictures are shown; other keys are not.
  void show_media_stats(const QVariantMap& record);
  void show_media_stats_json(const QJsonObject& record);
  // Empties every value and the chart.
  void clear();

  QLabel* media_label() const { return media_label_; }
  QLabel* codec_label() const { return codec_label_; }
  QLabel* read_bytes_label() const { return read_bytes_label_; }
  QLabel* decoded_video_label() const { return decoded_video_label_; }
  QLabel* displayed_pictures_label() const { return displayed_pictures_label_; }
  QLabel* lost_pictures_label() const { return lost_pictures_label_; }
  RealtimeChart* bitrate_chart() const { return bitrate_chart_; }

  // The text of a media's link: the whole URL for RTSP, otherwise the last
  // component of its path (a segment's file name).
  static QString media_link_text(const QString& media_name);

protected:
  void changeEvent(QEvent* event) override;

private:
  void build_segment_row(QVBoxLayout* layout);
  void build_grid(QVBoxLayout* layout);
  void reload_icon();

  QLabel* icon_label_ = nullptr;
  QLabel* media_label_ = nullptr;
  QLabel* codec_label_ = nullptr;
  QLabel* read_bytes_label_ = nullptr;
  QLabel* decoded_video_label_ = nullptr;
  QLabel* displayed_pictures_label_ = nullptr;
  QLabel* lost_pictures_label_ = nullptr;
  RealtimeChart* bitrate_chart_ = nullptr;
};

}  // namespace corvexa::playback
