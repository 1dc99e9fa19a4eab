#pragma once
// The builder's timing: how long after restoring a page with classes in
// regions the class choice is restored again, once the class list was
// rebuilt from the restored regions. Tests shorten it.

#include <chrono>

namespace corvexa::eventbus {

struct BasicModeOptions {
  std::chrono::milliseconds class_restore_delay{100};
};

}  // namespace corvexa::eventbus
