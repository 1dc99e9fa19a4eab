#pragma once
// A tiny HTTP/1.1 server on loopback that records each request (method,
// path, headers, body) and answers every one with the scripted answer.
// Lives on the test's main thread; serve it with while_serving().

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QTcpServer>
#include <optional>

namespace corvexa::test {

struct RecordedRequest {
  QByteArray method;
  QByteArray path;
  QMap<QByteArray, QByteArray> headers;  // lower-case names
  QByteArray body;
};

struct ScriptedAnswer {
  int status = 200;
  QByteArray reason = "OK";
  QByteArray body;
  QByteArray content_type = "application/json";
};

class HttpRecorder : public QObject {
public:
  HttpRecorder();

  bool listening() const { return server_.isListening(); }
  // "http://127.0.0.1:PORT"
  QString origin() const;
  void answer_with(ScriptedAnswer answer) { answer_ = std::move(answer); }
  const QList<RecordedRequest>& requests() const { return requests_; }

private:
  void on_connection();
  void on_ready_read(QTcpSocket* socket);
  // A whole request from the front of the buffer, taken out of it.
  static std::optional<RecordedRequest> take_request(QByteArray& buffer);
  void answer(QTcpSocket* socket);

  QTcpServer server_;
  QHash<QTcpSocket*, QByteArray> buffers_;
  QList<RecordedRequest> requests_;
  ScriptedAnswer answer_;
};

}  // namespace corvexa::test
