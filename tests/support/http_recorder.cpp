/*
 * Serves HTTP on a loopback port and keeps what clients send. Each socket has its own buffer in
 * buffers_; incoming bytes are appended there, whole requests are cut off its front into
 * requests_, and the scripted answer is written once per request. All of this runs from socket
 * signals, so nothing is recorded or answered unless the event loop turns.
 */
#include "support/http_recorder.h"

#include <QTcpSocket>

namespace corvexa::test {

HttpRecorder::HttpRecorder() {
  connect(&server_, &QTcpServer::newConnection, this, &HttpRecorder::on_connection);
  server_.listen(QHostAddress::LocalHost, 0);
}

QString HttpRecorder::origin() const {
  return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort());
}

void HttpRecorder::on_connection() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    buffers_.insert(socket, {});
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { on_ready_read(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
      buffers_.remove(socket);
      socket->deleteLater();
    });
  }
}

void HttpRecorder::on_ready_read(QTcpSocket* socket) {
  QByteArray& buffer = buffers_[socket];
  buffer += socket->readAll();
  // One read may bring several requests or only part of one; an incomplete rest stays buffered for
  // the next read.
  while (auto request = take_request(buffer)) {
    requests_ << *request;
    answer(socket);
  }
}

std::optional<RecordedRequest> HttpRecorder::take_request(QByteArray& buffer) {
  const qsizetype head_end = buffer.indexOf("\r\n\r\n");
  if (head_end < 0) return std::nullopt;
  const QList<QByteArray> lines = buffer.left(head_end).split('\n');
  RecordedRequest request;
  const QList<QByteArray> start = lines.first().trimmed().split(' ');
  request.method = start.value(0);
  request.path = start.value(1);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    if (colon > 0)
      request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                             lines[i].mid(colon + 1).trimmed());
  }
  // Without a Content-Length the body counts as empty. With the blank line at 40 and a length of
  // 5, the request is whole at 40 + 4 + 5 = 49 bytes; until then the buffer is left untouched.
  const qsizetype length = request.headers.value("content-length", "0").toLongLong();
  if (buffer.size() < head_end + 4 + length) return std::nullopt;
  request.body = buffer.mid(head_end + 4, length);
  buffer.remove(0, head_end + 4 + length);
  return request;
}

void HttpRecorder::answer(QTcpSocket* socket) {
  QByteArray reply =
      "HTTP/1.1 " + QByteArray::number(answer_.status) + ' ' + answer_.reason + "\r\n";
  if (!answer_.body.isEmpty()) reply += "Content-Type: " + answer_.content_type + "\r\n";
  reply += "Content-Length: " + QByteArray::number(answer_.body.size()) + "\r\n\r\n";
  reply += answer_.body;
  socket->write(reply);
}

}  // namespace corvexa::test
