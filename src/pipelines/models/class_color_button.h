#pragma once
// A small colour button of a class tile: a left click opens the colour dialog
// (with alpha), a right click clears the colour. Only the user's choices are
// announced; showing a stored colour is silent. Event-loop thread only.

#include <QColor>
#include <QPushButton>

namespace corvexa::pipelines {

class ClassColorButton : public QPushButton {
  Q_OBJECT
public:
  static constexpr int BUTTON_SIZE = 20;

  explicit ClassColorButton(QWidget* parent = nullptr);

  const QColor& color() const { return color_; }
  // Shows a stored colour (invalid: none) without announcing it.
  void show_color(const QColor& colour);
  // What the user's choice ends in: shown and announced (invalid: cleared).
  void choose(const QColor& colour);

Q_SIGNALS:
  void color_changed(const QColor& colour);

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void open_dialog();

  QColor color_;
};

}  // namespace corvexa::pipelines
