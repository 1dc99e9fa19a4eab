#pragma once
// A loopback TCP port that was free a moment ago, for a test's own server
// (a broker, a stand-in device service). Another test may take it before
// the server binds it, so callers retry with a new port when binding fails.

namespace corvexa::test {

// A port the system handed out for 127.0.0.1 and released again; 0 when
// none could be had.
int free_port();

}  // namespace corvexa::test
