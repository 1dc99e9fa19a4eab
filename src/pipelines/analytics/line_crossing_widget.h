#pragma once
// The line crossing page: counting lines with the direction that counts.

#include "pipelines/analytics/analytics_kind_page.h"

namespace corvexa::pipelines {

class LineCrossingWidget : public AnalyticsKindPage {
  Q_OBJECT
public:
  LineCrossingWidget(AnalyticsEditorContext* context, QWidget* parent = nullptr);
};

}  // namespace corvexa::pipelines
