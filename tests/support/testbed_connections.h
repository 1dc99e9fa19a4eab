#pragma once
// Connection-manager options for tests through the device test bed: local
// port blocks of their own, starting at `first_port` (each test program keeps
// to its own range, so one left behind by another cannot collide), and
// tunnel and API waits short enough for a failure to show quickly.
// Header-only: the support library itself links no connectivity.

#include <chrono>

#include "conn/secured_connection_manager.h"

namespace corvexa::test {

inline conn::SecuredConnectionOptions testbed_connection_options(int first_port) {
  using namespace std::chrono_literals;
  constexpr int BLOCK = 40;
  constexpr int BLOCKS = 20;
  conn::SecuredConnectionOptions options;
  options.port_blocks.clear();
  for (int first = first_port; first < first_port + BLOCK * BLOCKS; first += BLOCK)
    options.port_blocks.push_back({first, first + BLOCK - 1});
  options.timing.tunnel_open = {1500ms, 500ms};
  options.timing.api_timeouts = {3000ms, 3000ms};
  return options;
}

}  // namespace corvexa::test
