#pragma once
// Stand-ins for the assistant's tests: a preview player that records what it
// was told, an ONVIF client whose answers the test scripts (optionally held
// until released, to see the dialog stay responsive), and a device whose
// answers the test hands over when it chooses.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "inputs/assistant/onvif_backend.h"
#include "playback/mini_player.h"

namespace corvexa::test {

class FakeMiniPlayer : public playback::MiniPlayer {
public:
  using MiniPlayer::MiniPlayer;
  void set_url(const QString& url) override {
    events.append("set " + url);
    url_ = url;
  }
  QString url() const override { return url_; }
  void play() override { events.append("play"); }
  void stop_now() override { events.append("stop"); }
  bool is_playing() const override { return false; }
  bool take_snapshot(const QString&) override { return false; }

  QStringList events;

private:
  QString url_;
};

// A gate the pool thread waits at until the test opens it.
class Gate {
public:
  void open();
  void pass();

private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

struct ListingCall {
  QString address, user, password;
};

// The PC-side ONVIF client as the test scripts it. Shared with the pool
// threads the dialog runs it on, so everything is behind the mutex.
class ScriptedOnvif {
public:
  void set_addresses(const QStringList& addresses);
  void set_discovery_error(const QString& error);
  void set_listing(const inputs::OnvifListing& listing);
  // The next calls wait at the gate until it opens.
  void hold_at(std::shared_ptr<Gate> gate);
  QList<ListingCall> listing_calls() const;
  inputs::OnvifBackend backend();

private:
  mutable QMutex mutex_;
  QStringList addresses_;
  QString discovery_error_;
  inputs::OnvifListing listing_;
  std::shared_ptr<Gate> gate_;
  QList<ListingCall> calls_;
};

// The device's ONVIF operations: each request waits until the test answers it.
class ScriptedDevice {
public:
  inputs::DeviceOnvifBackend backend();
  // Answers the oldest open request of that kind; false when none is open.
  bool answer_discovery(const QJsonObject& answer);
  bool answer_listing(const QJsonObject& answer);
  QList<ListingCall> listing_calls;

private:
  QList<inputs::DeviceOnvifBackend::Answer> discoveries_;
  QList<inputs::DeviceOnvifBackend::Answer> listings_;
};

// A stream as the ONVIF listings give it.
QJsonObject onvif_stream(const QString& cast, const QString& protocol, const QString& uri);

}  // namespace corvexa::test
