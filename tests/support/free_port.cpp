/*
 * Finds a port by letting the system pick one for a throwaway listener.
 */
#include "support/free_port.h"

#include <QHostAddress>
#include <QTcpServer>

namespace corvexa::test {

int free_port() {
  QTcpServer server;
  if (!server.listen(QHostAddress::LocalHost, 0)) return 0;
  return server.serverPort();
}

}  // namespace corvexa::test
