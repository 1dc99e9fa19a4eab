#pragma once
// The message paths of one rule as a tree, so that the "var"s of a rule that
// start alike ("_data.tags.source", "_data.tags.class_name") walk their common
// start once per message, and a path written twice is looked up once.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVarLengthArray>
#include <optional>
#include <vector>

#include "jsonlogic/json_logic_var_path.h"

namespace corvexa::jsonlogic {

class SharedPathTree {
public:
  // Position 0, the root, is the message itself.
  static constexpr int ROOT = 0;

  // The position where `path` ends, adding the steps the tree does not have yet.
  int add(const VarPath& path);

  // Positions run from ROOT to size() - 1.
  int size() const { return int(branches_.size()) + 1; }

  struct Branch {
    int parent;
    VarPath::Step step;
  };
  // The step that leads to `position`, which is not the root.
  const Branch& branch(int position) const { return branches_[size_t(position - 1)]; }

private:
  std::vector<Branch> branches_;
};

// The values of a tree's positions in one message, each looked up when first
// asked for: a rule that stops early does not pay for the paths it never reads.
class SharedPathValues {
public:
  SharedPathValues(const SharedPathTree& tree, const QJsonValue& data);

  // Undefined where a step does not exist. The reference lives as long as this.
  const QJsonValue& value(int position) {
    const Slot& slot = slots_[position];
    return slot.found ? *slot.found : look_up(position);
  }

  // to_text of the value, made once however many comparisons ask for it.
  const QString& text(int position) {
    const Slot& slot = slots_[position];
    return slot.text ? *slot.text : make_text(position);
  }

private:
  const QJsonValue& look_up(int position);
  const QString& make_text(int position);

  struct Slot {
    const QJsonValue* found = nullptr;  // the message itself or `own`
    std::optional<QJsonValue> own;
    // The value as an object, made once for all the steps below it.
    std::optional<QJsonObject> object;
    std::optional<QString> text;
  };
  const SharedPathTree& tree_;
  QVarLengthArray<Slot, 16> slots_;
};

}  // namespace corvexa::jsonlogic
