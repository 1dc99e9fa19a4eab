#pragma once
// The communicator of the devices' guest API (remote port 80): its own pool and connection
// cache; its operations build on this frame.
//
// Threads: as GenericAsyncComunicator.

#include "api/generic_async_comunicator.h"

namespace corvexa::api {

class ApiAsyncComunicator : public GenericAsyncComunicator {
  Q_OBJECT

public:
  static constexpr int DEFAULT_API_PORT = GUEST_API_PORT;
  static constexpr int MAX_SIZE = 10;  // idle connections kept per device

  explicit ApiAsyncComunicator(ComunicatorHooks hooks, QObject* parent = nullptr)
      : GenericAsyncComunicator(std::move(hooks), MAX_SIZE, parent) {}
};

}  // namespace corvexa::api
