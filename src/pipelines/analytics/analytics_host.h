#pragma once
// What the analytics editor needs from the pipeline editor window it is a
// tab of.

#include <QString>

#include "pipelines/analytics/analytics_dialogs.h"

class QWidget;

namespace corvexa::pipelines {

class AnalyticsHost {
public:
  virtual ~AnalyticsHost() = default;
  // The page of the "Help" tab for the help key.
  virtual QWidget* create_help_page(const QString& help_key, QWidget* parent) = 0;
  // How the editor asks the operator.
  virtual AnalyticsDialogs analytics_dialogs() = 0;
};

}  // namespace corvexa::pipelines
