#pragma once
// The arithmetic behind the players' digital zoom, panning by crop window,
// playback speed label and snapshot file names, kept apart from libVLC so
// that it can be checked case by case. Pure functions; any thread.

#include <QDateTime>
#include <QPoint>
#include <QSize>
#include <QString>
#include <optional>

namespace corvexa::playback {

inline constexpr double ZOOM_IN_FACTOR = 1.1;
inline constexpr double ZOOM_OUT_FACTOR = 0.9;

// One zoom step from the player's zoom value: none or 0 (fit) starts from
// libVLC's scale, and a libVLC scale of 0 from surface width / video width.
// None while the video or surface width is not known.
std::optional<double> stepped_zoom(std::optional<double> zoom, double libvlc_scale,
                                   int surface_width, int video_width, double factor);

// The zoom button's text: "fit" for 0, else one decimal and "x" ("1.3x").
QString zoom_text(double zoom);

struct PanCrop {
  QPoint offset;          // new pan offset in source pixels
  QString crop_geometry;  // "<x + vw>x<y + vh>+<x>+<y>" for libVLC
};

// Moves the visible window over the source picture by `delta` from `offset`.
// libvlc_scale 0 means fit (surface width / video width). None when a size
// is not known yet or when the whole picture is visible.
std::optional<PanCrop> pan_crop(QSize video, QSize surface, double libvlc_scale, QPoint offset,
                                QPoint delta);

// "speed <rate>x", the rate in its shortest decimal form with at least one
// decimal place: "speed 1.0x", "speed 0.5x", "speed 0.125x".
QString speed_text(double rate);

// "DD.MM.YYYY HH:mm:ss.SS.png" of the time in UTC, with hundredths of a second.
QString snapshot_file_name(const QDateTime& time);

}  // namespace corvexa::playback
