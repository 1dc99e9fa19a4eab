#pragma once
// The page of one kind of analytics for a stream: the "Enabled" switch, the
// shape list, and the kind's properties over its editor section. The kinds
// add their own controls and defaults. Event-loop thread only.

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include "pipelines/analytics/analytics_constants.h"

class QVBoxLayout;

namespace corvexa::config {
class BoundEditor;
class CheckboxActive;
}  // namespace corvexa::config

namespace corvexa::pipelines {

class AbstractActiveManipulator;
class ActiveClassList;
struct AnalyticsEditorContext;

class AnalyticsKindPage : public QWidget {
  Q_OBJECT
public:
  using Defaults = QList<QPair<QString, QString>>;

  void set_active(bool active);
  // Adds the editor section and its missing keys with their defaults; the
  // section is notified when anything was added.
  void set_default_values();
  void stop();

  AnalyticsKind kind() const { return kind_; }
  AbstractActiveManipulator* manipulator() const { return manipulator_; }
  config::CheckboxActive* enabled() const { return enabled_; }
  // The class chooser of the section's `class-id`, and the area it sits in.
  ActiveClassList* class_list() const { return class_list_; }
  QVBoxLayout* class_chooser_area() const { return class_area_; }

protected:
  AnalyticsKindPage(AnalyticsEditorContext* context, AnalyticsKind kind, Defaults defaults,
                    QWidget* parent);
  // Builds the common part around the kind's list; the kinds then add their
  // controls with add_control.
  void build(AbstractActiveManipulator* manipulator);
  void add_control(config::BoundEditor* editor);
  AnalyticsEditorContext* context() const { return context_; }
  QString section() const;

private:
  AnalyticsEditorContext* context_;
  AnalyticsKind kind_;
  Defaults defaults_;
  AbstractActiveManipulator* manipulator_ = nullptr;
  config::CheckboxActive* enabled_ = nullptr;
  QVBoxLayout* properties_ = nullptr;
  QVBoxLayout* class_area_ = nullptr;
  ActiveClassList* class_list_ = nullptr;
  QList<config::BoundEditor*> editors_;
};

}  // namespace corvexa::pipelines
