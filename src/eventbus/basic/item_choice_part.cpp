/*
 * Offers a list of items as check boxes under an "Any" box and turns the ticked ones into a rule,
 * a summary and stored data. A ChoiceKind supplies the texts and the tag to match, so one class
 * serves several kinds of item. reload() replaces the boxes, and it must run before deserialize(),
 * which can only tick boxes that exist. Changes end in announce(), which quiet_ silences while
 * many boxes change at once.
 */
#include "eventbus/basic/item_choice_part.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "eventbus/basic/rule_shapes.h"
#include "playback/panel/flow_layout.h"

namespace corvexa::eventbus {

const ChoiceKind& ItemChoicePart::regions_kind() {
  static const ChoiceKind kind{"Regions of interest (ROIs)",
                               "In which regions do we want to respond to the event?",
                               "rois",
                               "_data.tags.roi_name",
                               "ROIs not loaded",
                               "There are no ROIs configured in %1.",
                               "Configured ROIs in %1."};
  return kind;
}

const ChoiceKind& ItemChoicePart::streams_kind() {
  static const ChoiceKind kind{
      "Streams",
      "On which stream (security camera) do we want to respond to the event?",
      "streams",
      "_data.tags.source",
      "Streams not loaded",
      "There are no streams used in %1.",
      "Streams used in %1."};
  return kind;
}

// Leaves tag_var empty, which makes condition() build a direction_condition() instead of a tag
// comparison.
const ChoiceKind& ItemChoicePart::directions_kind() {
  static const ChoiceKind kind{
      "Directions",
      "To which movement event in the given direction do we want to react?",
      "dirs",
      QString(),
      "DIRECTIONs not loaded",
      "There are no DIRECTIONs configured in %1.",
      "Configured DIRECTIONs in %1."};
  return kind;
}

const ChoiceKind& ItemChoicePart::lines_kind() {
  static const ChoiceKind kind{"Line crossing",
                               "On which configured LCs we want to react to?",
                               "lcs",
                               "_data.tags.lc_name",
                               "LCs not loaded",
                               "There are no LCs configured in %1.",
                               "Configured LCs in %1."};
  return kind;
}

const ChoiceKind& ItemChoicePart::classes_kind() {
  static const ChoiceKind kind{"Objects",
                               "What type of object interests you?",
                               "clss",
                               "_data.tags.class_name",
                               "Objects not loaded.",
                               "It looks like the %1 is not configured correctly!",
                               "Objects of primary detector configured in %1."};
  return kind;
}

// Shares its member and tag with classes_kind(), so both store under the same key and give the
// same conditions. It has no status texts of its own, so the caller passes one through the second
// reload().
const ChoiceKind& ItemChoicePart::classes_in_regions_kind() {
  static const ChoiceKind kind{"Objects in (ROIs)",
                               "What type of object in ROI's interests you?",
                               "clss",
                               "_data.tags.class_name",
                               "Objects not loaded.",
                               QString(),
                               QString()};
  return kind;
}

ItemChoicePart::ItemChoicePart(const ChoiceKind& kind, QWidget* parent)
    : BasicPart(kind.title, kind.description, kind.member, parent),
      kind_(kind),
      any_(new QCheckBox("Any", this)),
      flow_holder_(new QWidget(this)),
      flow_(new playback::FlowLayout(flow_holder_)) {
  // Ticked before the signal is connected, so construction announces nothing.
  any_->setChecked(true);
  body()->addWidget(any_);
  body()->addWidget(flow_holder_);
  connect(any_, &QCheckBox::toggled, this, &ItemChoicePart::on_any_toggled);
  status_line()->show_warning(kind.not_loaded);
}

void ItemChoicePart::reload(const QString& pipeline, const QList<ChoiceItem>& items) {
  const bool none = items.isEmpty();
  reload(items, (none ? kind_.none_warning : kind_.items_info).arg(pipeline), none);
}

// Keeps boxes_ and items_ parallel: box i stands for item i, and the other methods rely on that
// index. Earlier ticks are lost, as each reload returns to "Any".
void ItemChoicePart::reload(const QList<ChoiceItem>& items, const QString& status, bool warning) {
  qDeleteAll(boxes_);
  boxes_.clear();
  items_ = items;
  // The old value is saved rather than assuming false, because calls nest: ticking "Any" below can
  // run on_any_toggled(), which must leave quiet_ true when it returns.
  const bool was_quiet = std::exchange(quiet_, true);
  any_->setChecked(true);
  for (const ChoiceItem& item : items_) {
    auto* box = new QCheckBox(item.label, flow_holder_);
    box->setChecked(true);
    box->setEnabled(false);
    connect(box, &QCheckBox::toggled, this, &ItemChoicePart::announce);
    flow_->addWidget(box);
    boxes_ << box;
  }
  quiet_ = was_quiet;
  if (warning)
    status_line()->show_warning(status);
  else
    status_line()->show_info(status);
  // Sent even when the new items equal the old, so listeners hear of each reload once.
  announce();
}

bool ItemChoicePart::any() const { return any_->isChecked(); }

void ItemChoicePart::set_any(bool any) { any_->setChecked(any); }

// Ticking "Any" ticks and locks the boxes; unticking it clears and unlocks them, so the user
// starts from an empty choice. Without quiet_, five boxes could give five announcements instead of
// one.
void ItemChoicePart::on_any_toggled(bool any) {
  const bool was_quiet = std::exchange(quiet_, true);
  for (QCheckBox* box : boxes_) {
    box->setChecked(any);
    box->setEnabled(!any);
  }
  quiet_ = was_quiet;
  announce();
}

void ItemChoicePart::announce() {
  if (!quiet_) Q_EMIT selection_changed(selected_ids());
}

QStringList ItemChoicePart::selected_ids() const {
  QStringList ids;
  for (qsizetype i = 0; i < boxes_.size(); ++i)
    if (any() || boxes_.at(i)->isChecked()) ids << items_.at(i).id;
  return ids;
}

QJsonObject ItemChoicePart::condition(const QString& id) const {
  return kind_.tag_var.isEmpty() ? direction_condition(id) : tag_equals(kind_.tag_var, id);
}

// With the streams kind and "a" and "b" ticked, gives {"or": [C1, C2]}, where C1 is {"==":
// [{"var": "_data.tags.source"}, "a"]}. A single ticked item gives C1 alone, without the "or".
QJsonObject ItemChoicePart::rule() const {
  if (any()) return {};
  QList<QJsonObject> conditions;
  for (const QString& id : selected_ids()) conditions << condition(id);
  return join_conditions("or", conditions);
}

QStringList ItemChoicePart::text() const {
  if (any()) return {event_type() + ": Any"};
  QStringList labels;
  for (qsizetype i = 0; i < boxes_.size(); ++i)
    if (boxes_.at(i)->isChecked()) labels << items_.at(i).label;
  // Sorted by label, so the summary does not depend on the order of the items; selected_ids()
  // keeps the item order.
  std::sort(labels.begin(), labels.end());
  return {event_type() + ": " + labels.join(',')};
}

QJsonObject ItemChoicePart::serialize() const {
  if (any()) return {{"selected_all", true}};
  return {{"selected", QJsonArray::fromStringList(selected_ids())}};
}

// The presence of "selected_all" decides, and "selected" is then ignored. Otherwise the stored ids
// are matched against the current items, and an id that has no item any more is dropped silently.
void ItemChoicePart::deserialize(const QJsonObject& data) {
  if (data.contains("selected_all")) {
    set_any(data.value("selected_all").toBool());
    announce();  // also when "Any" kept its state: dependants follow the restore
    return;
  }
  QStringList chosen;
  for (const QJsonValue& id : data.value("selected").toArray()) chosen << id.toString();
  const bool was_quiet = std::exchange(quiet_, true);
  // Has to come before the loop: when "Any" was ticked, this runs on_any_toggled(), which clears
  // the boxes and would wipe ticks already restored.
  any_->setChecked(false);
  for (qsizetype i = 0; i < boxes_.size(); ++i) {
    boxes_.at(i)->setEnabled(true);
    boxes_.at(i)->setChecked(chosen.contains(items_.at(i).id));
  }
  quiet_ = was_quiet;
  announce();
}

}  // namespace corvexa::eventbus
