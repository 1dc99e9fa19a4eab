#pragma once
// A JsonLogic rule compiled once and applied to any number of messages.
//
// A compiled rule never changes, so copies share one tree and may be applied
// from several threads at once.

#include <QJsonValue>
#include <memory>

#include "jsonlogic/json_logic_error.h"
#include "jsonlogic/json_logic_values.h"

namespace corvexa::jsonlogic {

struct CompiledRule;

class JsonLogicRule {
public:
  // The rule null, which gives null for any data.
  JsonLogicRule();

  // Throws JsonLogicError naming an unknown operator or a malformed operation.
  static JsonLogicRule compile(const QJsonValue& rule);

  QJsonValue apply(const QJsonValue& data) const;

private:
  explicit JsonLogicRule(std::shared_ptr<const CompiledRule> compiled);

  std::shared_ptr<const CompiledRule> compiled_;
};

// Compiles and applies in one go, for a rule used once (the alert tester).
QJsonValue jsonlogic_apply(const QJsonValue& rule, const QJsonValue& data);

}  // namespace corvexa::jsonlogic
