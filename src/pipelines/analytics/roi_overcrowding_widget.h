#pragma once
// The overcrowding page: regions flagged when they hold the threshold of objects.

#include "pipelines/analytics/analytics_kind_page.h"

namespace corvexa::pipelines {

class RoiOvercrowdingWidget : public AnalyticsKindPage {
  Q_OBJECT
public:
  RoiOvercrowdingWidget(AnalyticsEditorContext* context, QWidget* parent = nullptr);
};

}  // namespace corvexa::pipelines
