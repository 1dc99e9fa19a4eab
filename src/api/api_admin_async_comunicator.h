#pragma once
// The communicator of the devices' administrator API (remote port 3400): its own pool and
// connection cache; its operations build on this frame.
//
// Threads: as GenericAsyncComunicator.

#include "api/generic_async_comunicator.h"

namespace corvexa::api {

class ApiAdminAsyncComunicator : public GenericAsyncComunicator {
  Q_OBJECT

public:
  static constexpr int DEFAULT_API_PORT = ADMIN_API_PORT;
  static constexpr int MAX_SIZE = 0;  // idle connections kept per device (0 = no limit)

  explicit ApiAdminAsyncComunicator(ComunicatorHooks hooks, QObject* parent = nullptr)
      : GenericAsyncComunicator(std::move(hooks), MAX_SIZE, parent) {}

  std::shared_ptr<AuthenticatedConn> getAdminCon(const QJsonObject& device,
                                                 bool allow_exceptions = true) {
    return getCon(device, DEFAULT_API_PORT, allow_exceptions);
  }
};

}  // namespace corvexa::api
