#pragma once
// The direction detection page: directions objects are checked against.

#include "pipelines/analytics/analytics_kind_page.h"

namespace corvexa::pipelines {

class DirectionDetectionWidget : public AnalyticsKindPage {
  Q_OBJECT
public:
  DirectionDetectionWidget(AnalyticsEditorContext* context, QWidget* parent = nullptr);
};

}  // namespace corvexa::pipelines
