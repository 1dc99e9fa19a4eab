#include "inputs/assistant/onvif_local.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <exception>

#include "inputs/inputs_logging.h"

namespace corvexa::inputs {

namespace {

constexpr int ALLOWED_TRIES = 3;

// Runs the job on the global pool and hands its result to `apply` on the
// event-loop thread, unless the panel is gone or the answer no longer counts
// by then (a new search, the dialog closed).
template <class Result, class Panel, class Job, class Apply>
void run_on_pool(Panel* panel, Job job, Apply apply) {
  QPointer<Panel> guarded(panel);
  const int generation = panel->generation_of_answers();
  QThreadPool::globalInstance()->start([guarded, generation, job = std::move(job), apply]() {
    Result result = job();
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;
    QMetaObject::invokeMethod(
        application,
        [guarded, generation, apply, result = std::move(result)] {
          if (guarded && guarded->generation_of_answers() == generation) apply(guarded, result);
        },
        Qt::QueuedConnection);
  });
}

}  // namespace

ONVIF_local::ONVIF_local(OnvifBackend backend, QWidget* parent)
    : OnvifPanel(QStringLiteral("Local onvif finds cameras connected to the same network as your "
                                "PC is connected"),
                 parent),
      backend_(std::move(backend)) {}

void ONVIF_local::search() {
  begin_search();
  address_chosen_ = false;
  listing_running_ = false;
  update_get_streams();
  run_on_pool<Discovery>(
      this,
      [discover = backend_.discover] {
        Discovery discovery;
        try {
          discovery.addresses = discover();
        } catch (const std::exception& error) {
          discovery.error = QString::fromLocal8Bit(error.what());
        }
        return discovery;
      },
      [](ONVIF_local* panel, const Discovery& discovery) { panel->search_finished(discovery); });
}

void ONVIF_local::search_finished(const Discovery& discovery) {
  if (discovery.error) {
    qCWarning(LOG_ASSISTANT).noquote()
        << "ONVIF discovery from this PC failed:" << *discovery.error;
    end_search();
    return;
  }
  show_found(discovery.addresses);
}

// Unlike a plain blocking call, the listing runs on a pool thread: a camera
// that never answers would otherwise freeze the whole console until its
// time-outs ran out, for every request of every profile.
void ONVIF_local::get_streams() {
  set_message(QString());
  listing_running_ = true;
  update_get_streams();
  run_on_pool<OnvifListing>(
      this,
      [list = backend_.list_streams, address = host(), user = user(), password = password()] {
        try {
          return list(address, user, password);
        } catch (const std::exception& error) {
          OnvifListing failed;
          failed.error = QString::fromLocal8Bit(error.what());
          return failed;
        }
      },
      [](ONVIF_local* panel, const OnvifListing& listing) { panel->listing_finished(listing); });
}

void ONVIF_local::listing_finished(const OnvifListing& listing) {
  listing_running_ = false;
  if (listing.streams) {
    failures_ = 0;
    show_streams(*listing.streams);
    update_get_streams();
    return;
  }
  ++failures_;
  QString message =
      QStringLiteral("Wrong Username or Password tries left: %1").arg(ALLOWED_TRIES - failures_);
  if (!listing.not_authorized) {
    qCWarning(LOG_ASSISTANT).noquote()
        << "ONVIF stream listing of" << host() << "failed:" << listing.error;
    message = listing.error.isEmpty() ? QStringLiteral("The camera gave no stream listing")
                                      : listing.error;
  }
  show_listing_error(message);
  set_get_streams_enabled(false);
}

}  // namespace corvexa::inputs
