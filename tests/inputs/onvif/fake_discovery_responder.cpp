/*
 * Binds a loopback UDP socket on a worker thread, checks each datagram as a WS-Discovery probe and
 * sends the prepared answers to whoever sent a valid one. The constructor starts the thread and
 * receives the port from it through a promise. The socket stays inside serve(), which hands each
 * datagram to check_probe() and takes an empty result as valid. The answer count and the recorded
 * problems are shared with the test's thread under the mutex, and an atomic flag ends the loop on
 * destruction.
 */
#include "inputs/onvif/fake_discovery_responder.h"

#include <QHash>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QXmlStreamReader>

namespace corvexa::test {
namespace {

const QString SOAP = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");
const QString ADDRESSING = QStringLiteral("http://schemas.xmlsoap.org/ws/2004/08/addressing");
const QString DISCOVERY = QStringLiteral("http://schemas.xmlsoap.org/ws/2005/04/discovery");
const QString NETWORK = QStringLiteral("http://www.onvif.org/ver10/network/wsdl");

}  // namespace

FakeDiscoveryResponder::FakeDiscoveryResponder(QList<Answer> answers)
    : answers_(std::move(answers)) {
  std::promise<quint16> bound;
  std::future<quint16> port = bound.get_future();
  thread_ = std::thread([this, &bound] { serve(&bound); });
  // Blocks until serve() reports its port, or 0 if the bind failed, so port_ is settled before the
  // constructor returns.
  port_ = port.get();
}

FakeDiscoveryResponder::~FakeDiscoveryResponder() {
  stop_ = true;
  // The thread uses the members, so it must end before they are destroyed.
  thread_.join();
}

int FakeDiscoveryResponder::probes_answered() const {
  std::lock_guard lock(mutex_);
  return answered_;
}

QStringList FakeDiscoveryResponder::problems() const {
  std::lock_guard lock(mutex_);
  return problems_;
}

void FakeDiscoveryResponder::serve(std::promise<quint16>* bound) {
  // Created here because a Qt socket belongs to the thread that makes it.
  QUdpSocket socket;
  const bool ok = socket.bind(QHostAddress::LocalHost, 0);
  bound->set_value(ok ? socket.localPort() : 0);
  if (!ok) return;
  while (!stop_) {
    // The 50 ms limit bounds how long a quiet socket can delay noticing stop_.
    if (!socket.waitForReadyRead(50)) continue;
    while (socket.hasPendingDatagrams()) {
      const QNetworkDatagram probe = socket.receiveDatagram();
      QString message_id;
      const QString problem = check_probe(probe.data(), &message_id);
      if (!problem.isEmpty()) {
        std::lock_guard lock(mutex_);
        problems_.append(problem);
        continue;
      }
      for (const Answer& answer : answers_) {
        socket.writeDatagram(answer(message_id), probe.senderAddress(),
                             quint16(probe.senderPort()));
      }
      std::lock_guard lock(mutex_);
      ++answered_;
    }
  }
}

QString FakeDiscoveryResponder::check_probe(const QByteArray& datagram, QString* message_id) const {
  QXmlStreamReader reader(datagram);
  // One prefix map per open element, on top of an empty base, so the root element sees a size of
  // 2.
  QList<QHash<QString, QString>> scopes{{}};
  QString action;
  QString types_uri;
  QString types_name;
  bool envelope = false;
  while (!reader.atEnd()) {
    const auto token = reader.readNext();
    if (token == QXmlStreamReader::StartElement) {
      QHash<QString, QString> scope = scopes.last();
      for (const auto& declaration : reader.namespaceDeclarations()) {
        scope.insert(declaration.prefix().toString(), declaration.namespaceUri().toString());
      }
      scopes.append(scope);
      const QString ns = reader.namespaceUri().toString();
      const QString name = reader.name().toString();
      if (scopes.size() == 2) envelope = ns == SOAP && name == QLatin1String("Envelope");
      if (ns == ADDRESSING && name == QLatin1String("Action")) action = reader.readElementText();
      if (ns == ADDRESSING && name == QLatin1String("MessageID")) {
        *message_id = reader.readElementText().trimmed();
      }
      if (ns == DISCOVERY && name == QLatin1String("Types")) {
        // The reader resolves prefixes of element names but not inside text, so this one is looked
        // up by hand: "dn:NetworkVideoTransmitter" splits at index 2 into "dn" and the name.
        // Without a colon, the default namespace applies.
        const QString qualified = reader.readElementText().trimmed();
        const qsizetype colon = qualified.indexOf(u':');
        types_uri = scopes.last().value(colon < 0 ? QString() : qualified.left(colon));
        types_name = qualified.mid(colon + 1);
      }
      // readElementText() consumed the end element.
      if (reader.tokenType() == QXmlStreamReader::EndElement) scopes.removeLast();
    } else if (token == QXmlStreamReader::EndElement) {
      scopes.removeLast();
    }
  }
  if (reader.hasError()) return QStringLiteral("not XML: ") + reader.errorString();
  if (!envelope) return QStringLiteral("not a SOAP 1.2 envelope");
  if (action.trimmed() != DISCOVERY + QStringLiteral("/Probe")) {
    return QStringLiteral("action ") + action;
  }
  if (message_id->isEmpty()) return QStringLiteral("no MessageID");
  if (types_uri != NETWORK || types_name != QLatin1String("NetworkVideoTransmitter")) {
    return QStringLiteral("types {%1}%2").arg(types_uri, types_name);
  }
  return {};
}

}  // namespace corvexa::test
