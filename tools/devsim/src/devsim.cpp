/*
 * Assembles the simulated device and runs it from start to stop. The constructor builds the shared
 * parts around one file tree; start() then seeds the tree, registers the pipelines as services,
 * installs the routes, starts the optional side services and binds the three API servers last.
 * Only a failed bind makes start() return false, while trouble with seeding, metrics or discovery
 * is reported on stderr and the device carries on.
 */
#include "devsim.h"

#include <httplib.h>
#include <QDateTime>
#include <cstdio>

#include "admin_routes.h"
#include "alert_store.h"
#include "api_server.h"
#include "camera_routes.h"
#include "common_routes.h"
#include "conf_routes.h"
#include "device_catalog.h"
#include "device_state.h"
#include "device_tree.h"
#include "discovery_responder.h"
#include "faults.h"
#include "guest_routes.h"
#include "media_index.h"
#include "metrics_filler.h"
#include "metrics_proxy.h"
#include "mqtt_feeder.h"
#include "recent_segments.h"
#include "request_log.h"
#include "rule_engine.h"
#include "seeder.h"
#include "service_routes.h"
#include "tampering_routes.h"

namespace corvexa::devsim {

// Members are built in the order the header declares them, so the tree exists before the objects
// that take a reference to it and is destroyed after them.
Devsim::Devsim(Options options)
    : options_(std::move(options)),
      tree_(std::make_unique<DeviceTree>(options_.root)),
      catalog_(std::make_unique<DeviceCatalog>(*tree_)),
      state_(std::make_unique<DeviceState>(std::chrono::milliseconds(options_.restart_ms))),
      faults_(std::make_unique<Faults>(options_.faults)),
      log_(std::make_unique<RequestLog>(options_.request_log)),
      media_(std::make_unique<MediaIndex>(*tree_)),
      recent_(std::make_unique<RecentSegments>(*tree_)),
      alerts_(std::make_unique<AlertStore>(*tree_)),
      rules_(std::make_unique<RuleEngine>(*tree_, options_.rule_time_scale)),
      guest_(std::make_unique<ApiServer>("guest", *faults_, *log_)),
      oper_(std::make_unique<ApiServer>("oper", *faults_, *log_)),
      admin_(std::make_unique<ApiServer>("admin", *faults_, *log_)) {}

// The route objects in keep_alive_ are declared after the servers and so destroyed before them;
// the servers have to be stopped by then.
Devsim::~Devsim() { stop(); }

bool Devsim::start() {
  if (options_.seed && !Seeder(*tree_).seed_if_empty(QDateTime::currentDateTime()))
    std::fprintf(stderr, "devsim: seeding %s was incomplete\n", qPrintable(options_.root));
  for (const auto& p : catalog_->pipelines()) state_->add_pipeline_service(p.id, true);
  install_routes();
  // Metrics, the MQTT feed and discovery come first: whoever waits for the
  // API to answer then finds the whole device ready.
  start_side_services();
  return start_servers();
}

void Devsim::install_routes() {
  const DeviceIdentity identity{options_.serial, options_.name};
  for (ApiServer* api : {guest_.get(), oper_.get(), admin_.get()})
    CommonRoutes(identity, api->api()).install(api->http());
  // The handlers refer to their route objects, so those live as long as we do.
  // Uploads and deletions are the only way rules change on a device, so
  // hearing of them is enough; nobody else writes the folder.
  auto conf = std::make_shared<ConfRoutes>(*tree_, *faults_, [this](const QString& path) {
    // The added slash keeps out folders whose names merely begin with the rule folder's name.
    if (path == RuleEngine::kFolder || path.startsWith(QString(RuleEngine::kFolder) + "/"))
      rules_->reload();
  });
  auto services = std::make_shared<ServiceRoutes>(*state_);
  auto cameras = std::make_shared<CameraRoutes>(*tree_, options_.discovery_iface);
  auto admin = std::make_shared<AdminRoutes>(*state_);
  auto guest = std::make_shared<GuestRoutes>(
      GuestRoutes::Parts{*tree_, *catalog_, *state_, *media_, *recent_, *alerts_, *faults_});
  auto tampering = std::make_shared<TamperingRoutes>(*tree_);
  auto metrics = std::make_shared<MetricsProxy>(options_.vm_url);
  for (ApiServer* api : {oper_.get(), admin_.get()}) {
    conf->install(api->http());
    services->install(api->http());
  }
  cameras->install_operator(oper_->http());
  cameras->install_admin(admin_->http());
  admin->install(admin_->http());
  guest->install(guest_->http());
  tampering->install(guest_->http());
  metrics->install(guest_->http());
  // A shared_ptr to void still deletes each object as its real type. A route object left out of
  // this list would die at the end of this function while its handlers stay installed.
  keep_alive_ = {conf, services, cameras, admin, guest, tampering, metrics};
}

bool Devsim::start_servers() {
  guest_port_ = guest_->start(options_.bind, options_.guest_port);
  oper_port_ = oper_->start(options_.bind, options_.oper_port);
  admin_port_ = admin_->start(options_.bind, options_.admin_port);
  // The check waits until all three have been tried, so one message covers them; a negative port
  // means that server did not start.
  if (guest_port_ < 0 || oper_port_ < 0 || admin_port_ < 0) {
    std::fprintf(stderr, "devsim: cannot bind the API ports on %s\n", qPrintable(options_.bind));
    return false;
  }
  return true;
}

void Devsim::start_side_services() {
  if (options_.fill_metrics_days > 0 &&
      !MetricsFiller(*catalog_, options_.vm_url).fill(options_.fill_metrics_days))
    std::fprintf(stderr, "devsim: importing metrics into %s failed\n", qPrintable(options_.vm_url));
  if (!options_.mqtt_url.isEmpty()) {
    // The rules are loaded before the feeder that is handed them starts.
    rules_->reload();
    feeder_ = std::make_unique<MqttFeeder>(*catalog_, *state_, *alerts_, options_.mqtt_url,
                                           options_.serial, rules_.get(), faults_.get());
    feeder_->start();
  }
  if (!options_.discovery_iface.isEmpty()) {
    discovery_ = std::make_unique<DiscoveryResponder>(options_.discovery_iface, options_.serial);
    // A responder that failed stays in discovery_; its stop() then finds no thread to join and no
    // socket to close.
    if (!discovery_->start())
      std::fprintf(stderr, "devsim: discovery on %s unavailable\n",
                   qPrintable(options_.discovery_iface));
  }
}

// main() calls this and the destructor calls it again, so each part has to bear a second stop. The
// feeder and the responder are null when their options are empty.
void Devsim::stop() {
  if (feeder_) feeder_->stop();
  if (discovery_) discovery_->stop();
  for (ApiServer* api : {guest_.get(), oper_.get(), admin_.get()}) api->stop();
}

}  // namespace corvexa::devsim
