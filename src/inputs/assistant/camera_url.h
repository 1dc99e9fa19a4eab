#pragma once
// The text work of the camera setup assistant: camera URLs composed from
// their parts, taken apart again, and the ONVIF listings' addresses and stream
// URIs cut to what the panels show. Pure functions, any thread.

#include <QJsonArray>
#include <QString>
#include <QStringList>

namespace corvexa::inputs {

inline constexpr const char* USERNAME_REPLACE = "[USERNAME]";
inline constexpr const char* PASSWORD_REPLACE = "[PASSWORD]";

// What a camera URL is made of, as the manual panel's fields show it. The
// port is text because the field shows "-1" for a URL without one; the suffix
// stays percent-encoded as it was in the URL.
struct CameraUrlParts {
  QString user;
  QString password;
  QString host;
  QString port;
  QString suffix;
};

// A user name or password as it may stand in the user information or the
// query of a URL: everything but the unreserved characters percent-encoded.
QString encoded_credential(const QString& text);

// "rtsp://<user>:<password>@<host>:<port>/<suffix>" with the placeholders of
// the suffix replaced by the credentials, normalised as a URL. A suffix
// beginning with "/" keeps the "//" after the port that the devices expect.
QString compose_camera_url(const CameraUrlParts& parts);

// The fields of a URL: the suffix is the path after its first "/" with the
// query, so composing the parts again gives the same URL. An empty URL
// gives empty fields.
CameraUrlParts take_camera_url_apart(const QString& url);

// "rtsp://<user>:<password>@<rest>".
QString compose_stream_url(const QString& user, const QString& password, const QString& rest);

// A listed stream URI cut before its first "?", without its leading "rtsp://".
QString stream_rest(const QString& uri);

// The part of a stream URI from its third "/" on (the whole URI when it has
// fewer), which is what the stream list shows.
QString stream_display_path(const QString& uri);

// The URIs of the streams that are "RTP-Multicast" and "rtsp://", in order.
QStringList multicast_rtsp_uris(const QJsonArray& streams);

// The host with its optional port of a service address
// (<scheme>://<host>[:<port>]/<path>): the part between "//" and the next "/".
QString service_address_host(const QString& address);

}  // namespace corvexa::inputs
