#pragma once
// A frameless, translucent 200 x 200 window playing the animated loader
// picture, shown over the main window while something slow (a theme switch)
// rebuilds the interface. Event-loop thread only.

#include <QSvgRenderer>
#include <QWidget>

namespace corvexa::shell {

inline constexpr int BUSY_INDICATOR_SIZE = 200;
inline constexpr const char* BUSY_INDICATOR_IMAGE = "img/indicators/circle-loader3.svg";

class BusyIndicator : public QWidget {
  Q_OBJECT
public:
  explicit BusyIndicator(QWidget* parent = nullptr);

  // Shows the indicator centred over its parent's window (or the screen).
  void show_centered();
  bool is_animated() const { return renderer_.isValid() && renderer_.animated(); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QSvgRenderer renderer_;
};

}  // namespace corvexa::shell
