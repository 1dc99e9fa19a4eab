/*
 * Supplies the maker whose calls each create a new BasicModeWidget with the given parent and
 * manager.
 */
#include "eventbus/basic/make_basic_mode_builder.h"

#include "eventbus/basic/basic_mode_widget.h"

namespace corvexa::eventbus {

BasicRuleBuilderMaker make_basic_mode_builder() {
  return [](QWidget* parent, config::ConfigurationManager* manager) -> BasicRuleBuilder* {
    return new BasicModeWidget(parent, manager);
  };
}

}  // namespace corvexa::eventbus
