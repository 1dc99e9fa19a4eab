#pragma once
// The "Config" tab: the pipeline's name and log level, the panel of the
// pipeline's service and the "Load" menu that fetches the files again.
// Event-loop thread only.

#include "pipelines/tabs/pipeline_tab_page.h"

class QPushButton;

namespace corvexa::pipelines {

class ServiceWidgetDetailed;

class PipelineConfigTab : public PipelineTabPage {
  Q_OBJECT
public:
  static constexpr const char* SERVICE_PREFIX = "ai-deepstream@";
  static constexpr const char* NAME_PATTERN = "^.{3,32}$";

  // The service panel comes from the maker so tests can give it stand-in calls.
  using ServicePanelMaker = std::function<ServiceWidgetDetailed*(const QString& service, QWidget*)>;

  PipelineConfigTab(const PipelineTabsContext& context, QWidget* parent,
                    const ServicePanelMaker& make_service_panel = nullptr);

  void stop() override;

  config::LineEditActive* name_editor() const { return name_; }
  config::ComboboxActive* log_level_editor() const { return log_level_; }
  ServiceWidgetDetailed* service_panel() const { return service_; }
  QPushButton* load_button() const { return load_; }
  QString service_name() const;

private:
  void add_load_button();

  config::LineEditActive* name_ = nullptr;
  config::ComboboxActive* log_level_ = nullptr;
  ServiceWidgetDetailed* service_ = nullptr;
  QPushButton* load_ = nullptr;
};

}  // namespace corvexa::pipelines
