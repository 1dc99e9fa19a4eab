/*
 * Lets the user play the substreams of one RTSP stream and save a picture of it as the stream's
 * background. load_stream() fills the substream box from the stream's document, and choosing an
 * entry gives its address to the player without starting it. A configuration change to the shown
 * stream, unless this tab caused it, loads it again. The loading_ flag keeps the box's own signals
 * from reaching the player while it is being filled. The player may be missing, so each use of it
 * is guarded.
 */
#include "inputs/editor/input_local_test_right_tab.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "config/configuration_manager.h"
#include "config/disconnect_signals.h"
#include "inputs/editor/input_constants.h"
#include "inputs/inputs_logging.h"
#include "playback/mini_player.h"

namespace corvexa::inputs {

namespace {
constexpr int PLAYER_MIN_SIDE = 320;
}

InputLocalTestRightTab::InputLocalTestRightTab(config::ConfigurationManager* manager,
                                               const shell::AppServices& services,
                                               const QString& device_id, QWidget* parent)
    : QWidget(parent), manager_(manager) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  box_ = new QGroupBox(this);
  box_->setObjectName(QStringLiteral("local_test_box"));
  outer->addWidget(box_, 1);
  auto* layout = new QVBoxLayout(box_);
  layout->addWidget(new QLabel(
      tr("1.Select substream") + "\n" + tr("2.Press green play button to start test"), box_));
  auto* row = new QHBoxLayout;
  substreams_ = new QComboBox(box_);
  snapshot_ = new QPushButton(tr("Take snapshot as background"), box_);
  snapshot_->setEnabled(false);
  row->addWidget(substreams_, 1);
  row->addWidget(snapshot_);
  layout->addLayout(row);
  QString error;
  player_ = playback::make_mini_player(services, {device_id, QString()}, box_, &error);
  if (player_) {
    player_->setMinimumSize(PLAYER_MIN_SIDE, PLAYER_MIN_SIDE);
    layout->addWidget(player_, 1);
    // The button follows the player's state, so a snapshot can be asked for only while something
    // plays.
    connect(player_, &playback::MiniPlayer::playing_changed, snapshot_, &QPushButton::setEnabled);
  } else {
    qCWarning(LOG_INPUTS).noquote() << "No player for the local tests:" << error;
    layout->addWidget(new QLabel(tr("No player: %1").arg(error), box_), 1);
  }
  connect(substreams_, &QComboBox::currentIndexChanged, this,
          &InputLocalTestRightTab::on_substream_chosen);
  connect(snapshot_, &QPushButton::clicked, this, [this] { take_snapshot(); });
  if (manager_)
    connect(manager_, &config::ConfigurationManager::configuration_changed, this,
            &InputLocalTestRightTab::on_config_changed);
}

// Disconnects first, so that a later configuration change can't load the stream again after the
// player has stopped. Nothing here connects it again.
void InputLocalTestRightTab::stop() {
  config::disconnect_signals(manager_.data(), &config::ConfigurationManager::configuration_changed,
                             this, &InputLocalTestRightTab::on_config_changed);
  if (player_) player_->stop_now();
}

// Resets everything before looking at the new stream, so each early return leaves an empty box and
// a player without an address: for an empty id, a missing document or a type other than RTSP.
void InputLocalTestRightTab::load_stream(const QString& stream_id) {
  stream_id_ = stream_id;
  box_->setTitle(QString());
  if (player_) {
    player_->stop_now();
    player_->set_url(QString());
  }
  // clear() and the first addItem() change the current index and would call on_substream_chosen()
  // in the middle of the filling.
  loading_ = true;
  substreams_->clear();
  loading_ = false;
  snapshot_->setEnabled(false);
  if (!manager_ || stream_id.isEmpty()) return;
  config::RawConfigParserNotifable* document =
      manager_->get_configuration(manager_->get_configuration_stream_fullname(stream_id));
  if (!document || stream_int(*document, KEY_TYPE, 0) != RTSP_TYPE) return;
  // A group box shows its title as plain text: the themes make it bold.
  box_->setTitle(tr("Test of live stream %1").arg(stream_text(*document, KEY_NAME)));
  loading_ = true;
  for (int i = 0; i < RTSP_SUBSTREAM_KEYS().size(); ++i) {
    // The temporary byte array lives until the end of this full expression, so the pointer stays
    // valid throughout the call.
    const QString url = stream_text(*document, RTSP_SUBSTREAM_KEYS().at(i).toLatin1().constData());
    // Empty substreams are left out, so a row isn't a substream number: with only "uri" and
    // "uri_t" filled, row 1 is the thermal one. The address therefore travels as item data.
    if (!url.isEmpty()) substreams_->addItem(RTSP_SUBSTREAMS().at(i), url);
  }
  loading_ = false;
  // The first entry is current at once; the player gets its address ready.
  if (substreams_->count() > 0) on_substream_chosen(substreams_->currentIndex());
}

void InputLocalTestRightTab::on_substream_chosen(int index) {
  // An index of -1 means the box has no current entry.
  if (loading_ || index < 0 || !player_) return;
  player_->stop_now();
  player_->set_url(substreams_->itemData(index).toString());
}

// Returns true only once the picture is stored and announced; each failure is logged, except the
// missing preconditions checked first. The existing background is touched only after the new
// snapshot has been taken and decoded, so a failed snapshot leaves it in place.
bool InputLocalTestRightTab::take_snapshot() {
  if (!player_ || !manager_ || stream_id_.isEmpty()) return false;
  const auto proposed = manager_->stream_background_local_proposed_filename(stream_id_);
  if (!proposed) {
    qCWarning(LOG_INPUTS).noquote() << "No background name for" << stream_id_;
    return false;
  }
  // Removes itself and its contents when it goes out of scope, which covers the early returns too.
  QTemporaryDir temporary;
  const QString snapshot = temporary.filePath("snapshot.png");
  if (!temporary.isValid() || !player_->take_snapshot(snapshot)) {
    qCWarning(LOG_INPUTS).noquote() << "The player took no snapshot of" << stream_id_;
    return false;
  }
  // Reading the file back proves it is a usable picture, and lets save() write it in the format
  // that the extension of the proposed name calls for.
  const QImage picture(snapshot);
  if (picture.isNull()) {
    qCWarning(LOG_INPUTS).noquote() << "The snapshot of" << stream_id_ << "is no picture";
    return false;
  }
  if (QFile::exists(proposed->absolute) && !QFile::remove(proposed->absolute)) {
    qCWarning(LOG_INPUTS).noquote() << "Cannot replace" << proposed->absolute;
    return false;
  }
  if (!picture.save(proposed->absolute)) {
    qCWarning(LOG_INPUTS).noquote() << "Cannot write" << proposed->absolute;
    return false;
  }
  QFile::remove(snapshot);
  // The manager is told before the signal goes out, so whoever reacts to background_taken finds it
  // already informed.
  manager_->local_file_created(proposed->relative, true);
  Q_EMIT background_taken(stream_id_);
  return true;
}

void InputLocalTestRightTab::on_config_changed(const QString& name, const QString&,
                                               QObject* origin) {
  // Changes that name this tab as their origin are skipped. A matching change runs the whole of
  // load_stream(), which stops playback and goes back to the first substream.
  if (origin == this || stream_id_.isEmpty() || !manager_) return;
  if (name == manager_->get_configuration_stream_fullname(stream_id_)) load_stream(stream_id_);
}

}  // namespace corvexa::inputs
