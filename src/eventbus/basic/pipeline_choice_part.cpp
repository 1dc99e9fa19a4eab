/*
 * Lets the user pick one pipeline by radio button and remembers its name. A click, choose() and
 * deserialize() all work by checking a button; the group's signal then leads to on_toggled(), the
 * one place that sets pipeline_, clears the warning and emits pipeline_chosen.
 */
#include "eventbus/basic/pipeline_choice_part.h"

#include <QRadioButton>
#include <QVBoxLayout>

#include "eventbus/basic/rule_shapes.h"
#include "eventbus/eventbus_logging.h"
#include "playback/panel/flow_layout.h"

namespace corvexa::eventbus {

PipelineChoicePart::PipelineChoicePart(const QStringList& pipelines, bool makes_status_rule,
                                       QWidget* parent)
    : BasicPart(TITLE, "The analytics pipeline produces events, so you must select one.", MEMBER,
                parent),
      makes_status_rule_(makes_status_rule) {
  auto* holder = new QWidget(this);
  auto* flow = new playback::FlowLayout(holder);
  for (const QString& pipeline : pipelines) {
    auto* button = new QRadioButton(pipeline, holder);
    group_.addButton(button);
    flow->addWidget(button);
  }
  body()->addWidget(holder);
  connect(&group_, &QButtonGroup::buttonToggled, this, &PipelineChoicePart::on_toggled);
  status_line()->show_warning("Some pipeline must be selected");
}

QList<QRadioButton*> PipelineChoicePart::buttons() const {
  QList<QRadioButton*> radios;
  // The cast holds because the constructor puts only QRadioButtons into the group.
  for (QAbstractButton* button : group_.buttons()) radios << static_cast<QRadioButton*>(button);
  return radios;
}

// Choosing the button that is already checked returns true but toggles nothing, so pipeline_chosen
// is not emitted again.
bool PipelineChoicePart::choose(const QString& pipeline) {
  for (QAbstractButton* button : group_.buttons()) {
    if (button->text() != pipeline) continue;
    button->setChecked(true);
    return true;
  }
  return false;
}

void PipelineChoicePart::on_toggled(QAbstractButton* button, bool checked) {
  // Switching from one button to another toggles both; only the newly checked one may set the
  // name.
  if (!checked) return;
  pipeline_ = button->text();
  status_line()->clear_status();
  Q_EMIT pipeline_chosen(pipeline_);
}

// For pipeline "p" the rule joins name == "p" and status != "running" with "and".
QJsonObject PipelineChoicePart::rule() const {
  if (!makes_status_rule_) return {};
  return join_conditions("and", {tag_equals("_data.tags.name", pipeline_),
                                 compare("!=", "_data.tags.status", "running")});
}

QStringList PipelineChoicePart::text() const { return {event_type() + ": " + pipeline_}; }

QJsonObject PipelineChoicePart::serialize() const { return {{"selected", pipeline_}}; }

void PipelineChoicePart::deserialize(const QJsonObject& data) {
  // A missing or empty name leaves the current choice alone, without a log entry.
  const QString pipeline = data.value("selected").toString();
  if (!pipeline.isEmpty() && !choose(pipeline))
    qCWarning(LOG_RULES).noquote() << "The device has no pipeline" << pipeline << "any more";
}

}  // namespace corvexa::eventbus
