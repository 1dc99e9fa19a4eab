/*
 * Loads an animated SVG into a small tool window and repaints it whenever the renderer reports a
 * new frame. Placement is worked out anew at each showing, so the window follows where its parent
 * is then, but not later moves.
 */
#include "shell/busy_indicator.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "core/logging.h"
#include "core/utilities.h"

namespace corvexa::shell {

BusyIndicator::BusyIndicator(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(BUSY_INDICATOR_SIZE, BUSY_INDICATOR_SIZE);
  const QString path = application_path(BUSY_INDICATOR_IMAGE);
  // A failed load is only logged; painting then draws nothing and the window stays transparent.
  if (!renderer_.load(path)) qCWarning(LOG_APP).noquote() << "Cannot load busy indicator" << path;
  // The renderer steps its own animation clock; each step asks for a repaint.
  connect(&renderer_, &QSvgRenderer::repaintNeeded, this, qOverload<>(&QWidget::update));
}

void BusyIndicator::show_centered() {
  QRect area;
  if (parentWidget()) {
    area = parentWidget()->window()->frameGeometry();
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  // For an area of 1920 x 1080 at the origin the centres are (959, 539) and (99, 99), so the
  // window moves to (860, 440). Without an area the position is left alone.
  if (area.isValid()) move(area.center() - rect().center());
  show();
  raise();
}

void BusyIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (renderer_.isValid()) renderer_.render(&painter, QRectF(rect()));
}

}  // namespace corvexa::shell
