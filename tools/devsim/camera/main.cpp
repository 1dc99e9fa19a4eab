// devsim_camera: plays one ONVIF IP camera on the device test bed (discovery,
// device and media services), beside the RTSP server that serves its streams.
#include <httplib.h>
#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <thread>

#include "camera_options.h"
#include "onvif_service.h"
#include "probe_responder.h"

namespace {

using corvexa::devsim::camera::CameraOptions;
using corvexa::devsim::camera::OnvifService;
using corvexa::devsim::camera::ProbeResponder;

// A signal handler receives nothing but the signal number, so it reaches the server through this
// pointer. It stays null until main() has finished its setup.
httplib::Server* running_server = nullptr;

// Stopping the server makes listen_after_bind() return, and main() then shuts discovery down in
// the normal way.
void stop_on_signal(int) {
  if (running_server) running_server->stop();
}

// The handler keeps references to the service and the options, so both must outlive the time the
// server listens. The path is kept as a bare pointer, which suits the string literals passed in.
void serve(httplib::Server& http, const OnvifService& onvif, const CameraOptions& options,
           const char* path, OnvifService::Service service) {
  http.Post(path, [&onvif, &options, path, service](const httplib::Request& req,
                                                    httplib::Response& res) {
    // Real cameras take tens of milliseconds per call; the benchmarks need that.
    if (options.answer_delay_ms > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(options.answer_delay_ms));
    const OnvifService::Answer answer = onvif.answer(service, QByteArray::fromStdString(req.body));
    res.status = answer.status;
    res.set_content(answer.body.toStdString(), "application/soap+xml; charset=utf-8");
    // The log goes to stderr, which leaves stdout to the ready line alone.
    std::fprintf(stderr, "devsim_camera: %s %s -> %d\n", path, qPrintable(answer.call),
                 answer.status);
  });
}

}  // namespace

// Exit code 2 means a refused command line, 1 a port or discovery that could not be opened, and 0
// a stop by signal.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString error;
  auto options = CameraOptions::parse(app.arguments(), &error);
  if (!options) {
    std::fprintf(stderr, "devsim_camera: %s\n%s", qPrintable(error),
                 qPrintable(CameraOptions::usage()));
    return 2;
  }
  httplib::Server http;
  const std::string bind = options->bind.toStdString();
  // Port 0 lets the system choose a free port, and the choice is written back into the options. A
  // failed bind on a fixed port is stored as -1, so the single check below covers both ways.
  if (options->http_port == 0) {
    options->http_port = http.bind_to_any_port(bind);
  } else if (!http.bind_to_port(bind, options->http_port)) {
    options->http_port = -1;
  }
  if (options->http_port <= 0) {
    std::fprintf(stderr, "devsim_camera: cannot listen on %s\n", bind.c_str());
    return 1;
  }
  // Addresses in answers name the bound port, so they are known only now.
  const OnvifService onvif(*options);
  // GetCapabilities announces these same two paths, so they have to change together with
  // onvif_service.cpp.
  serve(http, onvif, *options, "/onvif/device_service", OnvifService::Service::Device);
  serve(http, onvif, *options, "/onvif/media_service", OnvifService::Service::Media);

  // The responder takes its own copy of the options, so a port changed after this point would not
  // reach its answers.
  ProbeResponder discovery(*options);
  if (!discovery.start(&error)) {
    std::fprintf(stderr, "devsim_camera: WS-Discovery on %s: %s\n", bind.c_str(),
                 qPrintable(error));
    return 1;
  }
  running_server = &http;
  std::signal(SIGTERM, stop_on_signal);
  std::signal(SIGINT, stop_on_signal);
  std::printf("devsim_camera %s ready: http %d rtsp %s:%d profiles %d\n", qPrintable(options->name),
              options->http_port, qPrintable(options->rtsp_host), options->rtsp_port,
              options->profiles);
  // Stdout is buffered when it goes to a pipe, and the next call blocks; without the flush a
  // waiting script would not see the ready line.
  std::fflush(stdout);
  http.listen_after_bind();
  discovery.stop();
  return 0;
}
