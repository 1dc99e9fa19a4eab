/*
 * Assembles a situation's page from its recipe and keeps the parts in one ordered list, which
 * layout, rule, summary, warnings and stored data all walk in the same order. A chosen pipeline
 * flows from the pipeline part through on_pipeline_chosen() into the loaders of the dependent
 * lists. The class-in-region list has no loader, because it also needs the ticked regions; it is
 * rebuilt by a zero-delay timer after either input changes. Restoring stored data therefore takes
 * two steps: all parts at once, then the classes again after that rebuild.
 */
#include "eventbus/basic/basic_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "eventbus/basic/item_choice_part.h"
#include "eventbus/basic/pipeline_choice_part.h"
#include "eventbus/basic/quantity_range_part.h"
#include "eventbus/basic/rule_shapes.h"
#include "eventbus/basic/single_threshold_part.h"
#include "eventbus/eventbus_logging.h"
#include "widgets/stylable.h"

namespace corvexa::eventbus {

namespace {

constexpr int SMALLER_POINTS = 2;

// Names A and B give ['A', 'B'], and an empty list gives [].
QString quoted_names(const QStringList& names) {
  QStringList quoted;
  for (const QString& name : names) quoted << "'" + name + "'";
  return "[" + quoted.join(", ") + "]";
}

}  // namespace

// Keeps the address of sources, and the loaders made in add_part() capture it by reference too, so
// the sources must outlive any use of the page. parts_layout_ has to exist before the loop, since
// add_part() places each part in it.
BasicPage::BasicPage(const EventType& type, const PageRecipe& recipe,
                     const BasicModeSources& sources, BasicModeOptions options, QWidget* parent)
    : QWidget(parent), type_(type), options_(options), sources_(&sources) {
  auto* layout = new QVBoxLayout(this);
  add_header(layout);
  parts_layout_ = new QVBoxLayout;
  layout->addLayout(parts_layout_);
  layout->addStretch();
  for (PartKind kind : recipe.parts) add_part(kind, recipe, sources);
}

void BasicPage::add_header(QVBoxLayout* layout) {
  auto* box = new QFrame(this);
  box->setFrameShape(QFrame::StyledPanel);
  auto* row = new QHBoxLayout(box);
  const int side = 2 * fontMetrics().height();
  auto* icon = new QLabel(box);
  icon->setFixedSize(side, side);
  icon->setPixmap(get_stylable_icon(type_.icon).pixmap(side, side));
  row->addWidget(icon, 0, Qt::AlignTop);
  auto* words = new QVBoxLayout;
  auto* title = new QLabel(type_.name, box);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  auto* description = new QLabel(type_.description.join('\n'), box);
  QFont small = description->font();
  // setPointSizeF() needs a size above zero, hence the floor: 9 points become 7, while 2 points
  // become 1 instead of 0.
  small.setPointSizeF(std::max(1.0, small.pointSizeF() - SMALLER_POINTS));
  description->setFont(small);
  description->setWordWrap(true);
  words->addWidget(title);
  words->addWidget(description);
  row->addLayout(words, 1);
  layout->addWidget(box);
}

// Each case must append exactly one part to parts_, because the line after the switch lays out the
// last one. A new PartKind without a case would lay out the previous part again, or read from an
// empty list if it came first.
void BasicPage::add_part(PartKind kind, const PageRecipe& recipe, const BasicModeSources& sources) {
  const QString key = type_.key;
  switch (kind) {
    case PartKind::PIPELINE:
      pipeline_ =
          new PipelineChoicePart(sources.pipelines(), key == "system_pipeline_status", this);
      connect(pipeline_, &PipelineChoicePart::pipeline_chosen, this,
              &BasicPage::on_pipeline_chosen);
      parts_ << pipeline_;
      break;
    case PartKind::REGIONS:
      add_choice(kind, new ItemChoicePart(ItemChoicePart::regions_kind(), this),
                 [&sources](const QString& p) { return sources.regions(p); });
      break;
    case PartKind::STREAMS:
      add_choice(kind, new ItemChoicePart(ItemChoicePart::streams_kind(), this),
                 [&sources](const QString& p) { return sources.streams(p); });
      break;
    case PartKind::DIRECTIONS:
      add_choice(kind, new ItemChoicePart(ItemChoicePart::directions_kind(), this),
                 [&sources](const QString& p) { return sources.directions(p); });
      break;
    case PartKind::LINES:
      add_choice(kind, new ItemChoicePart(ItemChoicePart::lines_kind(), this),
                 [&sources](const QString& p) { return sources.lines(p); });
      break;
    case PartKind::CLASSES:
      add_choice(kind, new ItemChoicePart(ItemChoicePart::classes_kind(), this),
                 [&sources](const QString& p) { return sources.classes(p); });
      break;
    case PartKind::CLASSES_IN_REGIONS:
      // The empty loader makes on_pipeline_chosen() pass over this part;
      // reload_classes_in_regions() fills it instead.
      add_choice(kind, new ItemChoicePart(ItemChoicePart::classes_in_regions_kind(), this), {});
      break;
    case PartKind::QUANTITY_RANGE: parts_ << new QuantityRangePart(recipe.quantity, this); break;
    case PartKind::THRESHOLD: parts_ << new SingleThresholdPart(recipe.threshold, this); break;
  }
  parts_layout_->addWidget(parts_.last());
}

// Registers the part twice: in choices_ for reloading and lookup by kind, and in parts_ for the
// rule and the stored data. Only the regions part is watched for selection changes, as only the
// class-in-region list depends on another list.
void BasicPage::add_choice(PartKind kind, ItemChoicePart* part, ItemLoader load) {
  choices_.append({kind, part, std::move(load)});
  parts_ << part;
  if (kind == PartKind::REGIONS)
    connect(part, &ItemChoicePart::selection_changed, this,
            &BasicPage::schedule_classes_in_regions_reload);
}

ItemChoicePart* BasicPage::choice_part(PartKind kind) const {
  for (const DependentChoice& choice : choices_)
    if (choice.kind == kind) return choice.part;
  return nullptr;
}

// The loaders run at once, so the region list already belongs to the new pipeline when the
// deferred class rebuild reads it. The explicit call at the end schedules that rebuild without
// relying on the region part to signal a change.
void BasicPage::on_pipeline_chosen(const QString& pipeline) {
  for (const DependentChoice& choice : choices_)
    if (choice.load) choice.part->reload(pipeline, choice.load(pipeline));
  schedule_classes_in_regions_reload();
}

// Merges bursts of changes: if three regions are ticked before the event loop turns, the first
// call starts the timer and the other two return early, giving one rebuild. Pages without a
// class-in-region part leave here too.
void BasicPage::schedule_classes_in_regions_reload() {
  if (!choice_part(PartKind::CLASSES_IN_REGIONS) || classes_reload_pending_) return;
  classes_reload_pending_ = true;
  QTimer::singleShot(0, this, &BasicPage::reload_classes_in_regions);
}

void BasicPage::reload_classes_in_regions() {
  // Cleared before the early returns below; if it stayed set, no later change could schedule a
  // rebuild.
  classes_reload_pending_ = false;
  ItemChoicePart* classes = choice_part(PartKind::CLASSES_IN_REGIONS);
  ItemChoicePart* regions = choice_part(PartKind::REGIONS);
  const QString pipeline = pipeline_ ? pipeline_->pipeline() : QString();
  if (!classes || !regions || pipeline.isEmpty()) return;
  // Tells a pipeline with no regions at all from one whose regions are merely unticked. The
  // unticked case goes on below with an empty selection, which yields no classes and a message
  // ending in "rois [].".
  if (regions->items().isEmpty()) {
    classes->reload({}, "There are no ROIs configured in " + pipeline + ".", true);
    return;
  }
  const QStringList chosen = regions->selected_ids();
  classes->reload(sources_->classes_in_regions(pipeline, chosen),
                  "Objects of primary detector loaded from " + pipeline + " and rois " +
                      quoted_names(chosen) + ".",
                  false);
}

// Pages without a pipeline part, such as system_cpu, pass an empty pipeline name to the type's
// topic.
QString BasicPage::topic() const {
  return type_.topic(pipeline_ ? pipeline_->pipeline() : QString());
}

// Every part contributes one object, unfiltered, so the treatment of a part that sets no condition
// is left to join_conditions().
QJsonObject BasicPage::rule() const {
  QList<QJsonObject> conditions;
  for (const BasicPart* part : parts_) conditions << part->rule();
  return join_conditions("and", conditions);
}

QStringList BasicPage::text() const {
  QStringList lines{type_.name};
  for (const BasicPart* part : parts_) lines << part->text();
  return lines;
}

QStringList BasicPage::warnings() const {
  QStringList all;
  for (const BasicPart* part : parts_) all << part->warnings();
  return all;
}

QString BasicPage::template_text(const QString& kind) const {
  for (TemplateKind template_kind : template_kinds())
    if (template_suffix(template_kind) == kind) return type_.default_template(template_kind);
  return {};
}

// Members must be unique within a page: QJsonObject::insert() replaces an equal key, so of two
// parts sharing one only the later would be stored.
QJsonObject BasicPage::serialize() const {
  QJsonObject data;
  for (const BasicPart* part : parts_) data.insert(part->member(), part->serialize());
  return data;
}

void BasicPage::deserialize(const QJsonObject& widget_data) {
  // Runs in recipe order, where the pipeline comes before the lists that depend on it. A part
  // whose member is absent or not an object is logged and keeps its present state, and the
  // remaining parts are still restored.
  for (BasicPart* part : parts_) {
    if (!widget_data.value(part->member()).isObject()) {
      qCWarning(LOG_RULES).noquote() << "Failed to deserialize data for " + part->event_type();
      continue;
    }
    part->deserialize(widget_data.value(part->member()).toObject());
  }
  ItemChoicePart* classes = choice_part(PartKind::CLASSES_IN_REGIONS);
  if (!classes || !widget_data.value(classes->member()).isObject()) return;
  // The class list is rebuilt from the restored regions on a later turn of
  // the event loop; the stored classes are ticked once it is there.
  const QJsonObject stored = widget_data.value(classes->member()).toObject();
  // The part is the timer's context object, so nothing runs if it is destroyed during the wait.
  // The stored object is captured by value because widget_data belongs to the caller and may be
  // gone by then.
  QTimer::singleShot(options_.class_restore_delay, classes,
                     [classes, stored] { classes->deserialize(stored); });
}

}  // namespace corvexa::eventbus
