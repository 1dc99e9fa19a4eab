#include "pipelines/analytics/graphics_widget.h"

#include <QGraphicsPixmapItem>
#include <QPixmap>
#include <QWheelEvent>
#include <algorithm>
#include <limits>

#include "pipelines/analytics/analytics_constants.h"

namespace corvexa::pipelines {

GraphicsWidget::GraphicsWidget(QWidget* parent)
    : QGraphicsView(parent), space_(DEFAULT_CONFIG_IMG_WIDTH, DEFAULT_CONFIG_IMG_HEIGHT) {
  setScene(&scene_);
  setContextMenuPolicy(Qt::NoContextMenu);
  setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
  setOptimizationFlags(QGraphicsView::DontSavePainterState |
                       QGraphicsView::DontAdjustForAntialiasing);
  setRenderHint(QPainter::Antialiasing);
  setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
  show_scroll_bars_when_zoomed();
  scene_.setItemIndexMethod(QGraphicsScene::BspTreeIndex);
  scene_.setSceneRect(QRectF(QPointF(0, 0), QSizeF(space_)));
  fit();
}

void GraphicsWidget::add_item(QGraphicsItem* item) {
  if (item && item->scene() != &scene_) scene_.addItem(item);
}

void GraphicsWidget::remove_item(QGraphicsItem* item) {
  if (item && item->scene() == &scene_) scene_.removeItem(item);
}

void GraphicsWidget::set_background_img(const QImage& picture, const QSize& size) {
  if (size.isValid() && !size.isEmpty()) space_ = size;
  scene_.setSceneRect(QRectF(QPointF(0, 0), QSizeF(space_)));
  if (picture.isNull()) {
    delete background_;
    background_ = nullptr;
  } else {
    // Scaled once here, so repainting a dragged corner copies pixels only.
    const QPixmap scaled =
        QPixmap::fromImage(picture.scaled(space_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    if (!background_) {
      background_ = new QGraphicsPixmapItem;  // owned by the scene
      background_->setZValue(std::numeric_limits<qreal>::lowest());
      background_->setShapeMode(QGraphicsPixmapItem::BoundingRectShape);
      background_->setAcceptedMouseButtons(Qt::NoButton);
      scene_.addItem(background_);
    }
    background_->setPixmap(scaled);
  }
  fit();
}

void GraphicsWidget::fit() {
  // Free aspect ratio: the whole space fills the view, then the wheel zoom.
  resetTransform();
  const QRectF view = viewport()->rect();
  if (view.isEmpty() || space_.isEmpty()) return;
  scale(zoom_ * view.width() / space_.width(), zoom_ * view.height() / space_.height());
}

void GraphicsWidget::show_scroll_bars_when_zoomed() {
  // Unzoomed, the space fills the view exactly: a scroll bar shown for a
  // rounding excess would shrink the view, refit it and hide again, for ever.
  const Qt::ScrollBarPolicy policy = zoom_ > 1.0 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
  setHorizontalScrollBarPolicy(policy);
  setVerticalScrollBarPolicy(policy);
}

void GraphicsWidget::resizeEvent(QResizeEvent* event) {
  QGraphicsView::resizeEvent(event);
  fit();
}

void GraphicsWidget::wheelEvent(QWheelEvent* event) {
  const double step = event->angleDelta().y() > 0 ? 1.15 : 1 / 1.15;
  const double zoom = std::clamp(zoom_ * step, 1.0, 16.0);
  if (zoom == zoom_) return;
  scale(zoom / zoom_, zoom / zoom_);
  zoom_ = zoom;
  show_scroll_bars_when_zoomed();
}

}  // namespace corvexa::pipelines
