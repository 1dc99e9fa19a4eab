#pragma once
// The on/off switch the dialogs use for yes/no settings: a checkable button
// drawn as a rounded track with a knob. Event-loop thread only.

#include <QAbstractButton>

namespace corvexa::shell {

class ToggleSwitch : public QAbstractButton {
  Q_OBJECT
public:
  explicit ToggleSwitch(QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

private:
  QRectF track_rect() const;
};

}  // namespace corvexa::shell
