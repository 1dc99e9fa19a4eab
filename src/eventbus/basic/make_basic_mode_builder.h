#pragma once
// The maker the alerts window is given to build its basic-mode builders.

#include "eventbus/basic/basic_rule_builder.h"

namespace corvexa::eventbus {

BasicRuleBuilderMaker make_basic_mode_builder();

}  // namespace corvexa::eventbus
