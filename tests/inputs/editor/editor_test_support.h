#pragma once
// What the inputs editor tests share: a mini player that plays nothing but
// reports playing and writes a picture as its snapshot (so no test needs the
// video library), the editor's dialogs answered by the test and recorded,
// and the short delays of a window under test.

#include <QImage>
#include <QJsonObject>
#include <QStringList>
#include <memory>
#include <ostream>

#include "inputs/editor/inputs_editor_options.h"
#include "playback/mini_player.h"

// Readable texts in the failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out) {
  *out << '[' << texts.join(", ").toStdString() << ']';
}

namespace corvexa::inputs::test {

class FakeMiniPlayer : public playback::MiniPlayer {
  Q_OBJECT
public:
  using MiniPlayer::MiniPlayer;

  void set_url(const QString& url) override;
  QString url() const override { return url_; }
  void play() override;
  void stop_now() override;
  bool is_playing() const override { return playing_; }
  bool take_snapshot(const QString& file_path) override;

  QStringList urls_given;
  QImage picture{64, 48, QImage::Format_RGB32};

private:
  QString url_;
  bool playing_ = false;
};

// Installs a maker of FakeMiniPlayers for the test's life; the players made
// are kept in order.
class FakePlayers {
public:
  FakePlayers();
  ~FakePlayers();
  FakeMiniPlayer* last() const;

private:
  std::shared_ptr<QList<FakeMiniPlayer*>> made_;
};

struct RecordedDialogs {
  QStringList warnings;   // "title|text"
  QStringList questions;  // "title|text"
  int collision_checks = 0;
  QMessageBox::StandardButton answer = QMessageBox::No;
};

// Options of a window under test: no waiting, the dialogs answered from `dialogs`.
InputsEditorOptions test_options(RecordedDialogs& dialogs);

}  // namespace corvexa::inputs::test
