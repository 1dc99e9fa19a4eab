/*
 * Builds the settings page of one kind and keeps its editor section supplied with keys. The
 * constructor only stores its arguments; build creates the layouts and the common widgets, and
 * add_control appends to a layout made there, so build has to run first. Every bound editor goes
 * into one list, which stop walks before it stops the shape list and the class chooser.
 */
#include "pipelines/analytics/analytics_kind_page.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "config/checkbox_active.h"
#include "config/configuration_manager.h"
#include "config/raw_config_parser_notifable.h"
#include "pipelines/analytics/abstract_active_manipulator.h"
#include "pipelines/analytics/active_class_list.h"
#include "pipelines/analytics/analytics_editor_context.h"

namespace corvexa::pipelines {

AnalyticsKindPage::AnalyticsKindPage(AnalyticsEditorContext* context, AnalyticsKind kind,
                                     Defaults defaults, QWidget* parent)
    : QWidget(parent), context_(context), kind_(kind), defaults_(std::move(defaults)) {}

QString AnalyticsKindPage::section() const { return context_->editor_section(kind_); }

void AnalyticsKindPage::build(AbstractActiveManipulator* manipulator) {
  const QString title = kind_info(kind_).title;
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("<h2>%1</h2>").arg(title), this));
  enabled_ = new config::CheckboxActive(this, context_->manager, context_->analytics_name,
                                        section(), ENABLE_KEY, false, QStringLiteral("Enabled"));
  editors_ << enabled_;
  layout->addWidget(enabled_);
  // Adding the list to the layout also makes this page its Qt parent, so it is deleted with the
  // page.
  manipulator_ = manipulator;
  layout->addWidget(manipulator_);

  auto* group = new QGroupBox(QStringLiteral("%1 properties").arg(title), this);
  properties_ = new QVBoxLayout(group);
  properties_->addWidget(
      new QLabel(QStringLiteral("<b>Active objects for all configured areas</b>"), group));
  properties_->addWidget(new QLabel(
      QStringLiteral("<small>For which analytic rules should be applied</small>"), group));
  class_area_ = new QVBoxLayout;
  class_list_ = new ActiveClassList(context_->manager, context_->analytics_name, section(), group);
  class_area_->addWidget(class_list_);
  properties_->addLayout(class_area_);
  layout->addWidget(group);
  layout->addStretch();
}

void AnalyticsKindPage::add_control(config::BoundEditor* editor) {
  editors_ << editor;
  properties_->addWidget(editor);
}

void AnalyticsKindPage::set_active(bool active) {
  // The pointer is null until build has run, so an earlier call does nothing.
  if (manipulator_) manipulator_->set_active(active);
}

void AnalyticsKindPage::set_default_values() {
  auto* doc =
      context_->manager ? context_->manager->get_configuration(context_->analytics_name) : nullptr;
  if (!doc) return;
  bool added = false;
  if (!doc->has_section(section())) {
    doc->add_section(section());
    added = true;
  }
  for (const auto& [key, value] : defaults_) {
    // Only absent keys are written, so a value the operator has already stored survives every
    // later call.
    if (doc->has_option(section(), key)) continue;
    doc->set(section(), key, value);
    added = true;
  }
  // One notification covers the whole batch, with this page as its origin. A second call finds
  // nothing missing and stays silent.
  if (added) doc->notify_changed(section(), this);
}

void AnalyticsKindPage::stop() {
  for (config::BoundEditor* editor : editors_) editor->stop();
  if (manipulator_) manipulator_->stop();
  if (class_list_) class_list_->stop();
}

}  // namespace corvexa::pipelines
