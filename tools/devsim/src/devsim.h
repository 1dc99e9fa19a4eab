#pragma once

#include <memory>
#include <vector>

#include "options.h"

namespace corvexa::devsim {

class AlertStore;
class ApiServer;
class DeviceCatalog;
class DeviceState;
class DeviceTree;
class DiscoveryResponder;
class Faults;
class MediaIndex;
class RecentSegments;
class MqttFeeder;
class RequestLog;
class RuleEngine;

// One simulated device: its file tree, its three APIs, and the optional
// discovery responder, event-bus feeder and metrics history.
class Devsim {
public:
  explicit Devsim(Options options);
  ~Devsim();
  Devsim(const Devsim&) = delete;
  Devsim& operator=(const Devsim&) = delete;

  // Seeds, binds and starts everything; false (with a message on stderr) when
  // something the test bed asked for cannot be had.
  bool start();
  void stop();

  int guest_port() const { return guest_port_; }
  int oper_port() const { return oper_port_; }
  int admin_port() const { return admin_port_; }

private:
  void install_routes();
  bool start_servers();
  void start_side_services();

  Options options_;
  std::unique_ptr<DeviceTree> tree_;
  std::unique_ptr<DeviceCatalog> catalog_;
  std::unique_ptr<DeviceState> state_;
  std::unique_ptr<Faults> faults_;
  std::unique_ptr<RequestLog> log_;
  std::unique_ptr<MediaIndex> media_;
  std::unique_ptr<RecentSegments> recent_;
  std::unique_ptr<AlertStore> alerts_;
  std::unique_ptr<RuleEngine> rules_;
  std::unique_ptr<ApiServer> guest_;
  std::unique_ptr<ApiServer> oper_;
  std::unique_ptr<ApiServer> admin_;
  std::unique_ptr<MqttFeeder> feeder_;
  std::unique_ptr<DiscoveryResponder> discovery_;
  std::vector<std::shared_ptr<void>> keep_alive_;
  int guest_port_ = -1;
  int oper_port_ = -1;
  int admin_port_ = -1;
};

}  // namespace corvexa::devsim
