#pragma once
// An alerts dashboard over a real alerts store in a temporary folder: a
// registry of a few devices that never connect, the shared data
// synchroniser, alerts written into alerts.db with SQL and announced as the
// store announces pulls, a stand-in mini player, and dialogs and video
// openers that record what they were given.

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "conn/secured_connection_manager.h"
#include "dashboards/alerts/alerts_dashboard_main_widget.h"
#include "dashboards/alerts/alerts_dashboard_options.h"
#include "dashboards/sync/shared_data_sync.h"
#include "playback/mini_player.h"
#include "support/test_shell_window.h"

namespace corvexa::dashboards::test {

class FakeMiniPlayer : public playback::MiniPlayer {
  Q_OBJECT
public:
  using MiniPlayer::MiniPlayer;
  void set_url(const QString& url) override {
    url_ = url;
    playing_ = false;
  }
  QString url() const override { return url_; }
  void play() override { playing_ = !url_.isEmpty(); }
  void stop_now() override { playing_ = false; }
  bool is_playing() const override { return playing_; }
  bool take_snapshot(const QString&) override { return false; }
  void set_loop(bool loop) override { loop_ = loop; }
  bool loop() const { return loop_; }

private:
  QString url_;
  bool playing_ = false;
  bool loop_ = false;
};

struct Alert {
  QString serial = {};
  double created_timestamp = 0;
  QString title = "Person at the gate";
  QString message = "one person";
  QString alert_type = "crisis";
  QString tags = {};  // JSON text
  int attachments_status = 0;
  QString attachments_processed = {};  // JSON text
  int is_read = 0;
  int is_favorite = 0;
};

inline constexpr const char* SN_GATE = "SN-GATE";
inline constexpr const char* SN_YARD = "SN-YARD";

class AlertsDashboardFixture : public ::testing::Test {
protected:
  AlertsDashboardFixture();
  ~AlertsDashboardFixture() override;

  // A dashboard instance following these serials; returns its tree data.
  QJsonObject make_dashboard(const QString& name, const QStringList& serials);
  std::unique_ptr<AlertsDashboardMainWidget> open(const QJsonObject& item);
  // Writes the alert into alerts.db as a pull would.
  void insert(const Alert& alert);
  // The store's announcement after a pull of `count` new records.
  void announce(const QString& serial, int count);
  void wait_for_rows(AlertsModel* model, int rows);

  shell::AppServices services() const;
  AlertsDashboardOptions options_;
  QList<QJsonObject> live_items_;
  QList<QJsonObject> archive_items_;
  QStringList informations_;
  QList<FakeMiniPlayer*> players_;

  QTemporaryDir folder_;
  corvexa::test::TestShellWindow shell_;
  std::unique_ptr<conn::SecuredConnectionManager> cman_;
  std::unique_ptr<SharedDataSync> sync_;
};

}  // namespace corvexa::dashboards::test
