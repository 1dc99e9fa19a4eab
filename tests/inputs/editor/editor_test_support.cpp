/*
 * Lets editor tests run without real playback or message boxes. The fake player keeps a url and a
 * playing flag and emits playing_changed only when the flag really changes. FakePlayers registers
 * its maker on construction and clears it on destruction, so it must exist before a window asks
 * for a player. The options from test_options keep a reference to the caller's RecordedDialogs,
 * which must outlive them.
 */
#include "editor_test_support.h"

namespace corvexa::inputs::test {

void FakeMiniPlayer::set_url(const QString& url) {
  // Stopping comes first, so listeners hear the end of playing while url() still gives the old
  // address.
  stop_now();
  url_ = url;
  urls_given << url;
}

void FakeMiniPlayer::play() {
  if (url_.isEmpty() || playing_) return;
  playing_ = true;
  Q_EMIT playing_changed(true);
}

void FakeMiniPlayer::stop_now() {
  if (!playing_) return;
  playing_ = false;
  Q_EMIT playing_changed(false);
}

bool FakeMiniPlayer::take_snapshot(const QString& file_path) {
  return playing_ && picture.save(file_path);
}

FakePlayers::FakePlayers() : made_(std::make_shared<QList<FakeMiniPlayer*>>()) {
  auto made = made_;
  playback::set_mini_player_maker(
      [made](const shell::AppServices&, const playback::MiniPlayerOptions&, QWidget* parent) {
        auto* player = new FakeMiniPlayer(parent);
        // A new QImage has undefined pixels; filling it makes the snapshot predictable.
        player->picture.fill(Qt::darkCyan);
        made->append(player);
        return player;
      });
}

FakePlayers::~FakePlayers() { playback::set_mini_player_maker({}); }

FakeMiniPlayer* FakePlayers::last() const { return made_->isEmpty() ? nullptr : made_->last(); }

InputsEditorOptions test_options(RecordedDialogs& dialogs) {
  InputsEditorOptions options;
  options.busy_minimum = std::chrono::milliseconds(0);
  options.collision_check_delay = std::chrono::milliseconds(0);
  options.dialogs.warning = [&dialogs](QWidget*, const QString& title, const QString& text) {
    dialogs.warnings << title + "|" + text;
  };
  options.dialogs.question = [&dialogs](QWidget*, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons, QMessageBox::StandardButton) {
    dialogs.questions << title + "|" + text;
    return dialogs.answer;
  };
  options.dialogs.collisions = [&dialogs](QWidget*, const QJsonObject&) {
    ++dialogs.collision_checks;
  };
  return options;
}

}  // namespace corvexa::inputs::test
