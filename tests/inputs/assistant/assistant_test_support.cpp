#include "assistant_test_support.h"

#include <QMutexLocker>
#include <stdexcept>

namespace corvexa::test {

void Gate::open() {
  {
    std::lock_guard lock(mutex_);
    open_ = true;
  }
  opened_.notify_all();
}

void Gate::pass() {
  std::unique_lock lock(mutex_);
  opened_.wait(lock, [this] { return open_; });
}

void ScriptedOnvif::set_addresses(const QStringList& addresses) {
  QMutexLocker lock(&mutex_);
  addresses_ = addresses;
  discovery_error_.clear();
}

void ScriptedOnvif::set_discovery_error(const QString& error) {
  QMutexLocker lock(&mutex_);
  discovery_error_ = error;
}

void ScriptedOnvif::set_listing(const inputs::OnvifListing& listing) {
  QMutexLocker lock(&mutex_);
  listing_ = listing;
}

void ScriptedOnvif::hold_at(std::shared_ptr<Gate> gate) {
  QMutexLocker lock(&mutex_);
  gate_ = std::move(gate);
}

QList<ListingCall> ScriptedOnvif::listing_calls() const {
  QMutexLocker lock(&mutex_);
  return calls_;
}

inputs::OnvifBackend ScriptedOnvif::backend() {
  inputs::OnvifBackend backend;
  backend.discover = [this] {
    std::shared_ptr<Gate> gate;
    {
      QMutexLocker lock(&mutex_);
      gate = gate_;
    }
    if (gate) gate->pass();
    QMutexLocker lock(&mutex_);
    if (!discovery_error_.isEmpty()) throw std::runtime_error(discovery_error_.toStdString());
    return addresses_;
  };
  backend.list_streams = [this](const QString& address, const QString& user,
                                const QString& password) {
    std::shared_ptr<Gate> gate;
    {
      QMutexLocker lock(&mutex_);
      calls_.append({address, user, password});
      gate = gate_;
    }
    if (gate) gate->pass();
    QMutexLocker lock(&mutex_);
    return listing_;
  };
  return backend;
}

inputs::DeviceOnvifBackend ScriptedDevice::backend() {
  inputs::DeviceOnvifBackend backend;
  backend.discover = [this](inputs::DeviceOnvifBackend::Answer answer) {
    discoveries_.append(std::move(answer));
  };
  backend.list_streams = [this](inputs::DeviceOnvifBackend::Answer answer, const QString& address,
                                const QString& user, const QString& password) {
    listing_calls.append({address, user, password});
    listings_.append(std::move(answer));
  };
  return backend;
}

bool ScriptedDevice::answer_discovery(const QJsonObject& answer) {
  if (discoveries_.isEmpty()) return false;
  discoveries_.takeFirst()(answer);
  return true;
}

bool ScriptedDevice::answer_listing(const QJsonObject& answer) {
  if (listings_.isEmpty()) return false;
  listings_.takeFirst()(answer);
  return true;
}

QJsonObject onvif_stream(const QString& cast, const QString& protocol, const QString& uri) {
  return {{"profile", "Profile_1"}, {"cast", cast},  {"protocol", protocol},   {"URI", uri},
          {"Manufacturer", "Acme"}, {"Model", "X1"}, {"Serial Number", "0001"}};
}

}  // namespace corvexa::test
