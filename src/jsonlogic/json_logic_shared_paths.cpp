#include "jsonlogic/json_logic_shared_paths.h"

#include "jsonlogic/json_logic_values.h"

namespace corvexa::jsonlogic {

int SharedPathTree::add(const VarPath& path) {
  int position = ROOT;
  for (const VarPath::Step& step : path.steps()) {
    int next = -1;
    for (int child = ROOT + 1; child < size() && next < 0; ++child) {
      const Branch& candidate = branch(child);
      if (candidate.parent == position && candidate.step.key == step.key) next = child;
    }
    if (next < 0) {
      branches_.push_back(Branch{position, step});
      next = size() - 1;
    }
    position = next;
  }
  return position;
}

SharedPathValues::SharedPathValues(const SharedPathTree& tree, const QJsonValue& data)
    : tree_(tree), data_(data), slots_(tree.size()) {}

const QJsonValue& SharedPathValues::value(int position) {
  if (position == SharedPathTree::ROOT) return data_;
  std::optional<QJsonValue>& slot = slots_[position].value;
  if (!slot) {
    const SharedPathTree::Branch& branch = tree_.branch(position);
    slot = VarPath::step_into(value(branch.parent), branch.step);
  }
  return *slot;
}

const QString& SharedPathValues::text(int position) {
  std::optional<QString>& slot =
      position == SharedPathTree::ROOT ? data_text_ : slots_[position].text;
  if (!slot) slot = to_text(value(position));
  return *slot;
}

}  // namespace corvexa::jsonlogic
