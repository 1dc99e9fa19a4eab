#pragma once
// What this process holds at the moment, from /proc: threads by name and
// open sockets; for the tests that a stopped decoding worker leaves nothing
// behind.

#include <QString>

namespace corvexa::playback::test {

int threads_named(const QString& name);
int open_sockets();

// The decoding worker's thread name.
inline constexpr const char* DECODING_THREAD = "cvx-live-decode";

}  // namespace corvexa::playback::test
