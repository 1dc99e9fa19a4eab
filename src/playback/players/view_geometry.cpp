/*
 * Turns zoom, pan, speed and time values into the numbers and strings used by the player controls.
 * A scale of 0 stands for fit and is replaced by a ratio of widths before any arithmetic. The
 * functions share no state, so a caller keeps the returned zoom or offset and passes it in again
 * for the next step.
 */
#include "playback/players/view_geometry.h"

#include <charconv>
#include <cmath>

namespace corvexa::playback {

std::optional<double> stepped_zoom(std::optional<double> zoom, double libvlc_scale,
                                   int surface_width, int video_width, double factor) {
  if (video_width <= 0 || surface_width <= 0) return std::nullopt;
  double scale = zoom.value_or(0.0);
  if (scale == 0.0) {
    scale = libvlc_scale;
    // With no zoom set, a 960 wide surface and a 1920 wide video start from 0.5, so a factor of
    // 1.1 gives 0.55.
    if (scale == 0.0) scale = static_cast<double>(surface_width) / video_width;
  }
  return scale * factor;
}

QString zoom_text(double zoom) {
  if (zoom == 0.0) return QStringLiteral("fit");
  return QString::number(zoom, 'f', 1) + QLatin1Char('x');
}

std::optional<PanCrop> pan_crop(QSize video, QSize surface, double libvlc_scale, QPoint offset,
                                QPoint delta) {
  const int w = video.width();
  const int h = video.height();
  if (w <= 0 || h <= 0 || surface.width() <= 0 || surface.height() <= 0) return std::nullopt;
  const double s = libvlc_scale != 0.0 ? libvlc_scale : static_cast<double>(surface.width()) / w;
  const int vw = static_cast<int>(surface.width() / s);
  const int vh = static_cast<int>(surface.height() / s);
  // Both sides must be smaller than the view to give up; if only one is, its offset is clamped to
  // 0 and the other axis still pans.
  if (w < vw && h < vh) return std::nullopt;
  int x = std::max(0, offset.x() + delta.x());
  int y = std::max(0, offset.y() + delta.y());
  // Stops the view at the picture's edge. With w = 1920, vw = 960, offset 900 and delta 100, x =
  // 1000 would end at 1960, so x becomes 960.
  if (x + vw > w) x = std::max(0, w - vw);
  if (y + vh > h) y = std::max(0, h - vh);
  return PanCrop{QPoint(x, y), QStringLiteral("%1x%2+%3+%4").arg(x + vw).arg(y + vh).arg(x).arg(y)};
}

QString speed_text(double rate) {
  // Shortest text that reads back as the same number, in plain decimals for
  // any rate halving or doubling can reach in practice.
  char buffer[64];
  const bool plain = rate == 0.0 || (std::fabs(rate) >= 1e-4 && std::fabs(rate) < 1e16);
  const auto result =
      std::to_chars(buffer, buffer + sizeof(buffer), rate,
                    plain ? std::chars_format::fixed : std::chars_format::scientific);
  QString text = QString::fromLatin1(buffer, result.ptr - buffer);
  // A whole rate such as 2 comes out of to_chars as "2" and becomes "2.0"; scientific text is left
  // as it is.
  if (plain && !text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
  return QStringLiteral("speed %1x").arg(text);
}

QString snapshot_file_name(const QDateTime& time) {
  const QDateTime utc = time.toUTC();
  // Integer division cuts rather than rounds, so 999 ms gives 99 and never a third digit; 57 ms
  // gives 5, padded to "05".
  const int hundredths = utc.time().msec() / 10;
  return utc.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) +
         QStringLiteral(".%1.png").arg(hundredths, 2, 10, QLatin1Char('0'));
}

}  // namespace corvexa::playback
