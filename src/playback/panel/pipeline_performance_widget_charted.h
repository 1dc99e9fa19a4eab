#pragma once
// The "Performance" tab of the live window: one frame-rate chart per input
// stream of the pipeline, fed by the frame-rate messages of the device's event
// bus and listed by stream name. The charts redraw on a 500 ms timer rather
// than per message. Event-loop thread only; the listener's messages arrive
// there queued.

#include <QJsonObject>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <map>

#include "playback/realtime_chart_area.h"

class QLabel;
class QVBoxLayout;

namespace corvexa::conn {
class EventbusListener;
}

namespace corvexa::playback {

class RealtimeChart;

class PipelinePerformanceWidgetCharted : public QWidget {
  Q_OBJECT
public:
  static constexpr int UPDATE_TIMER_MSEC = 500;

  // listener: the window's event-bus listener, or none (the tab then stays
  // empty until messages are handed to on_message).
  explicit PipelinePerformanceWidgetCharted(conn::EventbusListener* listener,
                                            QWidget* parent = nullptr);

  // One event-bus message; malformed ones are ignored, failures logged.
  void on_message(const QString& listener_id, const QString& topic, const QJsonObject& message);
  void stop();

  // The charts by stream name (the order they are listed in).
  const std::map<QString, RealtimeChart*>& charts() const { return charts_; }
  QVBoxLayout* chart_list() const { return list_; }
  const QTimer& timer() const { return timer_; }
  // The time the charts' bars are placed by (tests step it); applies to
  // charts made later too.
  void set_clock(ChartClock clock);

protected:
  void changeEvent(QEvent* event) override;

private:
  void build_layout();
  RealtimeChart* chart_for(const QString& stream);
  void rebuild_list();
  void update_charts();
  void reload_icon();

  QTimer timer_;
  QLabel* icon_label_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  std::map<QString, RealtimeChart*> charts_;
  ChartClock clock_;
};

}  // namespace corvexa::playback
