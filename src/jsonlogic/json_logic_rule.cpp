#include "jsonlogic/json_logic_rule.h"

#include "jsonlogic/json_logic_compiler.h"
#include "jsonlogic/json_logic_node.h"

namespace corvexa::jsonlogic {

JsonLogicRule::JsonLogicRule() : JsonLogicRule(compile(QJsonValue::Null)) {}

JsonLogicRule::JsonLogicRule(std::shared_ptr<const JsonLogicNode> root) : root_(std::move(root)) {}

JsonLogicRule JsonLogicRule::compile(const QJsonValue& rule) {
  return JsonLogicRule(std::make_shared<const JsonLogicNode>(compile_node(rule)));
}

QJsonValue JsonLogicRule::apply(const QJsonValue& data) const { return (*root_)(data); }

QJsonValue jsonlogic_apply(const QJsonValue& rule, const QJsonValue& data) {
  return JsonLogicRule::compile(rule).apply(data);
}

}  // namespace corvexa::jsonlogic
