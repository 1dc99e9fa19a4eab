#include "inputs/assistant/camera_url.h"

#include <QJsonObject>
#include <QUrl>

namespace corvexa::inputs {

namespace {

constexpr const char* RTSP_SCHEME = "rtsp://";

// A text that QUrl cannot read (an empty host under credentials, a port out
// of range) is kept as composed, so the operator sees what to mend.
QString normalised(const QString& text) {
  const QUrl url(text, QUrl::TolerantMode);
  if (!url.isValid()) return text;
  return url.toString(QUrl::FullyEncoded);
}

}  // namespace

QString encoded_credential(const QString& text) {
  return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString compose_camera_url(const CameraUrlParts& parts) {
  const QString user = encoded_credential(parts.user);
  const QString password = encoded_credential(parts.password);
  QString text = QStringLiteral("rtsp://%1:%2@%3:%4/%5")
                     .arg(user, password, parts.host, parts.port, parts.suffix);
  text.replace(QLatin1String(USERNAME_REPLACE), user);
  text.replace(QLatin1String(PASSWORD_REPLACE), password);
  return normalised(text);
}

CameraUrlParts take_camera_url_apart(const QString& url) {
  if (url.isEmpty()) return {};
  const QUrl parsed(url, QUrl::TolerantMode);
  // Composing puts a "/" before the suffix, so the path's own first "/" is
  // not part of it, and the query is: many cameras choose the channel and
  // the substream there. A URL recomposed after the host changed thus names
  // the same stream, instead of gaining a "/" at every edit.
  QString suffix = parsed.path(QUrl::FullyEncoded);
  if (suffix.startsWith(QLatin1Char('/'))) suffix.remove(0, 1);
  if (parsed.hasQuery()) suffix += QLatin1Char('?') + parsed.query(QUrl::FullyEncoded);
  return {parsed.userName(QUrl::FullyDecoded), parsed.password(QUrl::FullyDecoded),
          parsed.host(QUrl::FullyDecoded), QString::number(parsed.port()), suffix};
}

QString compose_stream_url(const QString& user, const QString& password, const QString& rest) {
  return QStringLiteral("rtsp://%1:%2@%3")
      .arg(encoded_credential(user), encoded_credential(password), rest);
}

QString stream_rest(const QString& uri) {
  QString rest = uri.section(QLatin1Char('?'), 0, 0);
  if (rest.startsWith(QLatin1String(RTSP_SCHEME))) rest.remove(0, int(qstrlen(RTSP_SCHEME)));
  return rest;
}

QString stream_display_path(const QString& uri) {
  qsizetype at = -1;
  for (int found = 0; found < 3; ++found) {
    at = uri.indexOf(QLatin1Char('/'), at + 1);
    if (at < 0) return uri;
  }
  return uri.mid(at);
}

QStringList multicast_rtsp_uris(const QJsonArray& streams) {
  QStringList uris;
  for (const QJsonValue& value : streams) {
    const QJsonObject stream = value.toObject();
    const QString uri = stream.value(QLatin1String("URI")).toString();
    if (stream.value(QLatin1String("cast")).toString() == QLatin1String("RTP-Multicast") &&
        uri.startsWith(QLatin1String(RTSP_SCHEME)))
      uris.append(uri);
  }
  return uris;
}

QString service_address_host(const QString& address) {
  const qsizetype start = address.indexOf(QLatin1String("//"));
  if (start < 0) return address.section(QLatin1Char('/'), 0, 0);
  const qsizetype from = start + 2;
  const qsizetype end = address.indexOf(QLatin1Char('/'), from);
  return end < 0 ? address.mid(from) : address.mid(from, end - from);
}

}  // namespace corvexa::inputs
