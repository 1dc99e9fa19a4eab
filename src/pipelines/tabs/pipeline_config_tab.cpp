/*
 * Builds the page with the pipeline's name, log level, service panel and reload menu. The name and
 * level are bound to the pipeline file, while the service panel is addressed by a name derived
 * from the pipeline id. The reload actions only call what the context supplies.
 */
#include "pipelines/tabs/pipeline_config_tab.h"

#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "config/configuration_manager.h"
#include "config/line_edit_active.h"
#include "pipelines/tabs/pipeline_tab_values.h"
#include "pipelines/tabs/service_widget_detailed.h"

namespace corvexa::pipelines {

PipelineConfigTab::PipelineConfigTab(const PipelineTabsContext& context, QWidget* parent,
                                     const ServicePanelMaker& make_service_panel)
    : PipelineTabPage(context, tr("Pipeline settings"), false, parent) {
  QGroupBox* box = add_box(tr("Pipeline properties"));
  name_ = add_line(box, pipeline_name(), QStringLiteral("application"),
                   QStringLiteral("user-given-name"), QString(), tr("Name"),
                   tr("Min 3 Max 32 characters"));
  // The validator belongs to the editor and dies with it. It rates "ab" as intermediate, so typing
  // can go on, and 33 characters as invalid.
  name_->set_validator(new QRegularExpressionValidator(
      QRegularExpression(QString::fromLatin1(NAME_PATTERN)), name_));
  log_level_ = add_list(box, pipeline_name(), QStringLiteral("log"), QStringLiteral("level"),
                        QStringLiteral("INFO"), tr("Log level"), log_level_values());
  // An empty maker selects the ordinary panel; either way the panel is given this tab as its
  // parent.
  service_ = make_service_panel ? make_service_panel(service_name(), this)
                                : new ServiceWidgetDetailed(manager(), service_name(), this);
  body()->addWidget(service_);
  add_load_button();
  body()->addStretch(1);
}

// The manager's current id wins, and the device entry in the context serves only when there is no
// manager. Id "2" gives "ai-deepstream@2"; an empty id leaves the bare prefix.
QString PipelineConfigTab::service_name() const {
  const QString id = manager() ? manager()->get_configuration_pipeline_id()
                               : context().device.value(QStringLiteral("pipeline")).toString();
  return QLatin1String(SERVICE_PREFIX) + id;
}

void PipelineConfigTab::add_load_button() {
  load_ = new QPushButton(tr("Load"), this);
  auto* menu = new QMenu(load_);
  // The lambdas hold their own copies of the callbacks and do not reach into the context when
  // triggered. A callback that was not supplied makes its action do nothing.
  const auto keep_changes = context().reload_keeping_changes;
  const auto discard_changes = context().reload_discarding_changes;
  menu->addAction(tr("Refresh configuration files from device - keep your changes"), this,
                  [keep_changes] {
                    if (keep_changes) keep_changes();
                  });
  menu->addAction(tr("Refresh configuration files from device"), this, [discard_changes] {
    if (discard_changes) discard_changes();
  });
  load_->setMenu(menu);
  body()->addWidget(load_, 0, Qt::AlignLeft);
}

void PipelineConfigTab::stop() {
  PipelineTabPage::stop();
  // The service panel is not made by an add_ helper, so it is stopped here after the page itself.
  if (service_) service_->stop();
}

}  // namespace corvexa::pipelines
