/*
 * Merges a rule's fixed paths into a tree of steps, so that a.b and a.c look up a only once per
 * message. SharedPathValues has one slot per branch, filled on demand from the parent's value,
 * with the message itself at the root.
 */
#include "jsonlogic/json_logic_shared_paths.h"

#include "jsonlogic/json_logic_values.h"

namespace corvexa::jsonlogic {

// Adding the same path twice gives the same position; a path without steps gives ROOT.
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
    : tree_(tree), slots_(tree.size()) {
  slots_[SharedPathTree::ROOT].found = &data;
}

const QJsonValue& SharedPathValues::look_up(int position) {
  const SharedPathTree::Branch& branch = tree_.branch(position);
  const QJsonValue& above = value(branch.parent);
  Slot& slot = slots_[position];
  if (above.isObject()) {
    Slot& parent = slots_[branch.parent];
    // Kept for the parent's other members, so the conversion happens once.
    if (!parent.object) parent.object = above.toObject();
    slot.own = VarPath::member(*parent.object, branch.step);
  } else {
    slot.own = VarPath::step_into(above, branch.step);
  }
  // Points into the slot itself, so slots_ must not be resized afterwards.
  slot.found = &*slot.own;
  return *slot.found;
}

const QString& SharedPathValues::make_text(int position) {
  Slot& slot = slots_[position];
  const QJsonValue& found = value(position);
  slot.text = found.isString() ? found.toString() : to_text(found);
  return *slot.text;
}

}  // namespace corvexa::jsonlogic
