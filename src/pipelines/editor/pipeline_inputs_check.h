#pragma once
// What is wrong with the inputs a pipeline reads, for the Inputs step: a
// pipeline without inputs, or inputs that are off or cannot run.

#include <QStringList>

namespace corvexa::config {
class ConfigurationManager;
}

namespace corvexa::pipelines {

struct InputCheckResult {
  QStringList warnings;
  QStringList errors;
  bool operator==(const InputCheckResult&) const = default;
};

InputCheckResult check_pipeline_inputs_configuration(config::ConfigurationManager* manager);

}  // namespace corvexa::pipelines
