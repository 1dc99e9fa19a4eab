#pragma once
// The situations the basic-mode builder offers, each with the topic its
// rules watch and the default texts of its three templates.

#include <QList>
#include <QString>
#include <QStringList>

#include "eventbus/rules/alert_event_modes.h"

namespace corvexa::eventbus {

struct EventType {
  QString key;
  QString name;
  QStringList description;  // shown one line under another
  QString topic_mask;       // "{}" stands for the pipeline id
  bool expert_only = false;
  bool enabled = true;
  QString icon;
  QString begin_template, continue_template, end_template;

  bool takes_pipeline() const { return topic_mask.contains(QLatin1String("{}")); }
  // The mask with the pipeline id in place; system types keep their mask.
  QString topic(const QString& pipeline_id) const;
  QString default_template(TemplateKind kind) const;
};

const QList<EventType>& event_types();
// The event type of `key`, or nullptr.
const EventType* event_type(const QString& key);

}  // namespace corvexa::eventbus
