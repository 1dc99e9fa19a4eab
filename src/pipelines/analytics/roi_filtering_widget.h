#pragma once
// The region-of-interest page: regions whose objects are counted (or, inversed, those outside).

#include "pipelines/analytics/analytics_kind_page.h"

namespace corvexa::pipelines {

class RoiFilteringWidget : public AnalyticsKindPage {
  Q_OBJECT
public:
  RoiFilteringWidget(AnalyticsEditorContext* context, QWidget* parent = nullptr);
};

}  // namespace corvexa::pipelines
