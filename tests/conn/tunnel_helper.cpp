// A small program the connection tests start as a process of its own, so
// that they can kill it with SIGKILL and see what its children do:
//
//   tunnel_helper hold <device id>    a connection manager that connects the
//                                     device of the registry in $HOME's settings
//                                     folder (through its pool, as the console
//                                     does), prints "TUNNEL <ssh pid> <guest
//                                     port>" and waits to be killed
//   tunnel_helper spawn <program> ... starts the program as a ChildProcess,
//                                     prints "CHILD <pid>" and waits
//   tunnel_helper -NT ... -L localhost:<port>:localhost:<remote> ...
//                                     stands in for ssh: answers HTTP 200 on
//                                     the local port of every forward (the
//                                     health check and the device information)
//                                     until it is ended

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <cstdio>
#include <memory>
#include <vector>

#include "conn/child_process.h"
#include "conn/secured_connection_manager.h"
#include "core/settings.h"

namespace {

using namespace corvexa::conn;
using namespace std::chrono_literals;

void say(const QString& line) {
  std::printf("%s\n", qPrintable(line));
  std::fflush(stdout);
}

[[noreturn]] void wait_forever() {
  for (;;) QThread::sleep(60);
}

int hold(const QString& id) {
  SecuredConnectionOptions options;
  // Blocks of their own, away from those of the tests that start it.
  options.port_blocks.clear();
  for (int first = 23100; first < 23900; first += 40)
    options.port_blocks.push_back({first, first + 39});
  options.timing.tunnel_open = {1500ms, 500ms};
  options.timing.api_timeouts = {2000ms, 2000ms};
  SecuredConnectionManager manager(options);
  if (!manager.connect_async(id)) {
    say("FAILED no such device " + id);
    return 2;
  }
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 30000) {
    const auto connection = manager.get_connection(id);
    if (connection && connection->connection_status == ConnectionStatus::CONNECTED &&
        connection->ssh_proc) {
      say(QStringLiteral("TUNNEL %1 %2")
              .arg(connection->ssh_proc->pid())
              .arg(connection->local_guest_api_port.value_or(-1)));
      wait_forever();
    }
    if (connection && connection->connection_status == ConnectionStatus::ERROR) {
      say("FAILED " + connection->dump_str().replace('\n', " | "));
      return 2;
    }
    QThread::msleep(50);
  }
  say("FAILED timeout");
  return 2;
}

int spawn(const QString& program, const QStringList& arguments) {
  std::shared_ptr<ChildProcess> child;  // ending it is what the test must not see
  try {
    child = ChildProcess::start(program, arguments);
  } catch (const std::exception& error) {
    say(QStringLiteral("FAILED %1").arg(error.what()));
    return 2;
  }
  say(QStringLiteral("CHILD %1").arg(child->pid()));
  wait_forever();
}

// Enough HTTP for the health check (/api) and the device information.
void answer(QTcpSocket* socket, QByteArray& request) {
  request += socket->readAll();
  if (!request.contains("\r\n\r\n")) return;
  const QByteArray body = request.startsWith("GET /api/system/info")
                              ? QByteArrayLiteral(R"({"_items": {"serial-number": "FAKE-1"}})")
                              : QByteArrayLiteral("{}");
  socket->write(
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
      "Content-Length: " +
      QByteArray::number(body.size()) + "\r\n\r\n" + body);
  socket->disconnectFromHost();
}

int fake_ssh(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  std::vector<std::unique_ptr<QTcpServer>> servers;
  const QStringList arguments = application.arguments();
  for (qsizetype at = 1; at + 1 < arguments.size(); ++at) {
    if (arguments[at] != "-L") continue;
    const quint16 port = static_cast<quint16>(arguments[at + 1].section(':', 1, 1).toUInt());
    auto server = std::make_unique<QTcpServer>();
    if (!server->listen(QHostAddress::LocalHost, port)) {
      std::fprintf(stderr, "bind [127.0.0.1]:%u: Address already in use\n", unsigned(port));
      return 255;
    }
    QTcpServer* raw = server.get();
    QObject::connect(raw, &QTcpServer::newConnection, raw, [raw] {
      while (QTcpSocket* socket = raw->nextPendingConnection()) {
        auto request = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket,
                         [socket, request] { answer(socket, *request); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
    servers.push_back(std::move(server));
  }
  return application.exec();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && QByteArray(argv[1]) == "-NT") return fake_ssh(argc, argv);
  QCoreApplication application(argc, argv);
  const QStringList arguments = application.arguments();
  if (arguments.size() >= 3 && arguments[1] == "hold") return hold(arguments[2]);
  if (arguments.size() >= 3 && arguments[1] == "spawn")
    return spawn(arguments[2], arguments.mid(3));
  std::fprintf(stderr, "usage: tunnel_helper hold <device id> | spawn <program> [arguments...]\n");
  return 64;
}
