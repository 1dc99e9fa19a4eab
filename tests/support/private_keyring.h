#pragma once
// A Secret Service of the test's own: gnome-keyring-daemon started, unlocked,
// on the private D-Bus session the test runs in (dbus-run-session), with its
// files under the test's HOME.

#include <gtest/gtest.h>

namespace corvexa::test {

// Fails with the reason when there is no session bus, no daemon installed, or
// the daemon never took the Secret Service name.
::testing::AssertionResult start_private_keyring();

}  // namespace corvexa::test
