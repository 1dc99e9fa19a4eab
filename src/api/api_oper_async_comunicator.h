#pragma once
// The communicator of the devices' operator API (remote port 3300): its own pool and connection
// cache; its operations build on this frame.
//
// Threads: as GenericAsyncComunicator.

#include "api/generic_async_comunicator.h"

namespace corvexa::api {

class ApiOperAsyncComunicator : public GenericAsyncComunicator {
  Q_OBJECT

public:
  static constexpr int DEFAULT_API_PORT = OPER_API_PORT;
  static constexpr int MAX_SIZE = 0;  // idle connections kept per device (0 = no limit)

  explicit ApiOperAsyncComunicator(ComunicatorHooks hooks, QObject* parent = nullptr)
      : GenericAsyncComunicator(std::move(hooks), MAX_SIZE, parent) {}

  std::shared_ptr<AuthenticatedConn> getOperCon(const QJsonObject& device,
                                                bool allow_exceptions = true) {
    return getCon(device, DEFAULT_API_PORT, allow_exceptions);
  }
};

}  // namespace corvexa::api
