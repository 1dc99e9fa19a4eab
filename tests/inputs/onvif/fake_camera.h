#pragma once
// An ONVIF camera on a free loopback port, serving from its own threads: it
// checks each request's UsernameToken against its own user and password and
// its own clock, answers the calls that list streams, and on demand answers
// one call with garbage, a fault, a refusal or silence past any time-out.

#include <httplib.h>

#include <QDateTime>
#include <QDomDocument>
#include <QDomElement>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace corvexa::test {

class FakeCamera {
public:
  enum class Answer {
    NORMAL,
    NOT_XML,         // an HTML error page with status 200
    WRONG_ELEMENT,   // a valid envelope holding another call's answer
    FAULT,           // a SOAP fault with the reason BUSY_REASON
    NOT_AUTHORIZED,  // the ONVIF refusal of the token
    SILENT,          // no answer until the camera is destroyed
  };
  static constexpr char BUSY_REASON[] = "The encoder is busy";

  FakeCamera(QString user, QString password);
  ~FakeCamera();
  FakeCamera(const FakeCamera&) = delete;
  FakeCamera& operator=(const FakeCamera&) = delete;

  // "127.0.0.1:PORT", what a user types into the assistant.
  QString address() const;
  int port() const { return port_; }

  void set_profiles(const QStringList& tokens);
  // How every call of this operation is answered.
  void set_answer(const QString& operation, Answer answer);
  // How the GetStreamUri of one profile, cast and protocol is answered.
  void set_stream_answer(const QString& profile, const QString& cast, const QString& protocol,
                         Answer answer);
  // The camera's clock runs this far from the machine's.
  void set_clock_offset(qint64 seconds);
  // false: GetCapabilities names no media service; the media calls are then
  // served at the device service's path.
  void set_media_service_named(bool named);

  // The most GetStreamUri calls that were inside the camera at once.
  int max_streams_in_flight() const;
  // Why tokens were refused, for a failing test's message.
  QStringList refusals() const;

private:
  struct Reply {
    int status = 200;
    std::string body;
    std::string content_type = "application/soap+xml; charset=utf-8";
  };
  Reply handle(const std::string& path, const httplib::Request& request);
  QString check_token(const QDomDocument& document);
  Reply answer_with(Answer answer, const QString& operation);
  Reply normal_answer(const QString& operation, const QDomElement& call);
  QDateTime clock() const;

  const QString user_;
  const QString password_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;

  mutable std::mutex mutex_;
  std::condition_variable stopping_changed_;
  bool stopping_ = false;                 // guarded by mutex_
  QStringList profiles_;                  // guarded by mutex_
  QMap<QString, Answer> answers_;         // guarded by mutex_
  QMap<QString, Answer> stream_answers_;  // guarded by mutex_; key profile/cast/protocol
  qint64 clock_offset_ = 0;               // guarded by mutex_
  bool media_named_ = true;               // guarded by mutex_
  QSet<QByteArray> nonces_;               // guarded by mutex_
  QStringList refusals_;                  // guarded by mutex_
  int streams_in_flight_ = 0;             // guarded by mutex_
  int max_streams_in_flight_ = 0;         // guarded by mutex_
};

}  // namespace corvexa::test
