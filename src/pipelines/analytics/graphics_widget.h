#pragma once
// The drawing view of the analytics editor: the stream's picture as the
// lowest layer of a scene in the coordinate space of the shapes (y down),
// fitted to the view with a free aspect ratio and zoomed with the wheel.
// Only the regions that change are repainted. Event-loop thread only.

#include <QGraphicsView>
#include <QImage>
#include <QSize>

class QGraphicsPixmapItem;

namespace corvexa::pipelines {

class GraphicsWidget : public QGraphicsView {
  Q_OBJECT
public:
  explicit GraphicsWidget(QWidget* parent = nullptr);

  void add_item(QGraphicsItem* item);
  // The scene hands the item back to the caller; an item not shown is ignored.
  void remove_item(QGraphicsItem* item);
  // Scaled to exactly `size`; a null picture removes the shown one and leaves
  // a plain canvas of that size.
  void set_background_img(const QImage& picture, const QSize& size);
  bool has_background() const { return background_ != nullptr; }
  QSize space() const { return space_; }

protected:
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

private:
  void fit();
  void show_scroll_bars_when_zoomed();

  QGraphicsScene scene_;
  QGraphicsPixmapItem* background_ = nullptr;
  QSize space_;
  double zoom_ = 1.0;
};

}  // namespace corvexa::pipelines
