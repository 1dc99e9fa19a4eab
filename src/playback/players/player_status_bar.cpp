/*
 * Builds the buffering bar, which belongs to its parent; the range of 0 to 100 makes a value equal
 * its percentage.
 */
#include "playback/players/player_status_bar.h"

#include <QProgressBar>

namespace corvexa::playback {

QProgressBar* make_buffering_bar(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(true);
  bar->setFormat(BUFFERING_PROGRESS_FORMAT);
  bar->setFixedSize(BUFFERING_PROGRESS_WIDTH, BUFFERING_PROGRESS_HEIGTH);
  return bar;
}

}  // namespace corvexa::playback
