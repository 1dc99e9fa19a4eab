#pragma once
// A small file system of the test's own (tmpfs) mounted over a folder, in a
// mount namespace of the test process alone, so nothing outside it sees the
// mount. For tests of what a nearly full disk does to the console's files.

#include <QString>

namespace corvexa::test {

// False where the process may not make a mount namespace (the caller skips).
bool mount_small_filesystem(const QString& folder, const char* size);
// Writes a filler file until `folder`'s file system is full, then frees
// `free_bytes` of it again. False when the filler could not be made.
bool fill_filesystem(const QString& folder, qint64 free_bytes);

}  // namespace corvexa::test
