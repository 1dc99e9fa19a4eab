#pragma once
// Adds the device's Grafana key to the requests of a Grafana window that go
// to that device's Grafana (the tunnel's local end), and to no other host.
// Installed on the window's own profile; the engine calls it on the
// event-loop thread. Its address and key are fixed at construction.

#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

namespace corvexa::online {

// Whether `request` goes to the host and port of `grafana_address` (the
// scheme's default port when none is written). Any path counts: Grafana
// serves its scripts and API beside the dashboards.
bool is_grafana_request(const QUrl& request, const QUrl& grafana_address);

class GrafanaRequestInterceptor : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT
public:
  GrafanaRequestInterceptor(QUrl grafana_address, const QString& api_key,
                            QObject* parent = nullptr);

  void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
  const QUrl grafana_address_;
  const QByteArray authorization_;
};

}  // namespace corvexa::online
