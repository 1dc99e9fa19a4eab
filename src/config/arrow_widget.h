#pragma once
// A line across the widget's middle ending in a filled triangular head, in the
// palette's window-text colour (so it follows the theme).

#include <QWidget>

namespace corvexa::config {

class ArrowWidget : public QWidget {
  Q_OBJECT
public:
  enum Direction { LEFT = 1, RIGHT = 2, TOP = 3, BOTTOM = 4 };

  explicit ArrowWidget(QWidget* parent = nullptr, int line_width = 3,
                       Qt::PenStyle line_style = Qt::SolidLine, int arrow_width = 12,
                       Direction direction = RIGHT);

  Direction direction() const { return direction_; }
  QColor color() const { return color_; }
  // The head's three corners for the current size.
  QPolygonF head() const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  int line_width_;
  Qt::PenStyle line_style_;
  int arrow_width_;
  Direction direction_;
  QColor color_;
};

}  // namespace corvexa::config
