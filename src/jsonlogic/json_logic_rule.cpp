/*
 * Keeps a compiled rule behind a shared pointer to const and puts whatever changes during
 * evaluation into a cache made per call, so applying needs no lock.
 */
#include "jsonlogic/json_logic_rule.h"

#include "jsonlogic/json_logic_compiler.h"
#include "jsonlogic/json_logic_node.h"
#include "jsonlogic/json_logic_shared_paths.h"

namespace corvexa::jsonlogic {

JsonLogicRule::JsonLogicRule() : JsonLogicRule(compile(QJsonValue::Null)) {}

JsonLogicRule::JsonLogicRule(std::shared_ptr<const CompiledRule> compiled)
    : compiled_(std::move(compiled)) {}

JsonLogicRule JsonLogicRule::compile(const QJsonValue& rule) {
  return JsonLogicRule(std::make_shared<const CompiledRule>(compile_rule(rule)));
}

QJsonValue JsonLogicRule::apply(const QJsonValue& data) const {
  // Holds a pointer to `data` and refers to the compiled tree, so it must not outlive this call.
  SharedPathValues shared_paths(compiled_->paths, data);
  return compiled_->root(JsonLogicScope{data, &shared_paths});
}

QJsonValue jsonlogic_apply(const QJsonValue& rule, const QJsonValue& data) {
  return JsonLogicRule::compile(rule).apply(data);
}

}  // namespace corvexa::jsonlogic
