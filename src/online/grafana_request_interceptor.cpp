/*
 * Compares the host and effective port of a request with the device's Grafana address and, on a
 * match, sets a bearer header built once in the constructor; other requests pass unchanged.
 */
#include "online/grafana_request_interceptor.h"

#include <QWebEngineUrlRequestInfo>

namespace corvexa::online {

namespace {

int effective_port(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  const int fallback = scheme == "https" || scheme == "wss" ? 443 : 80;
  return url.port(fallback);
}

}  // namespace

// The scheme itself is not compared: a ws request matches an http address on the same port. A port
// left out counts as 80, or as 443 for https and wss.
bool is_grafana_request(const QUrl& request, const QUrl& grafana_address) {
  if (!request.isValid() || !grafana_address.isValid() || request.host().isEmpty()) return false;
  // QUrl keeps host names in lower case, so "LOCALHOST" compares equal.
  return request.host() == grafana_address.host() &&
         effective_port(request) == effective_port(grafana_address);
}

GrafanaRequestInterceptor::GrafanaRequestInterceptor(QUrl grafana_address, const QString& api_key,
                                                     QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent),
      grafana_address_(std::move(grafana_address)),
      authorization_("Bearer " + api_key.toUtf8()) {}

void GrafanaRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
  if (is_grafana_request(info.requestUrl(), grafana_address_))
    info.setHttpHeader("Authorization", authorization_);
}

}  // namespace corvexa::online
