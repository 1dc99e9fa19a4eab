#pragma once
// Keeps a pipeline's files consistent: on load it sets the values the device
// services expect and the operator never edits (log and status folders, the
// tracker's working size, ...) and drops keys the services must not see; on
// every change it applies the one rule between the steps: without detection
// there is nothing to classify or analyse, so the classifiers and the
// analytics are turned off with it.
//
// Connect it to the manager before any widget, so that the widgets see the
// corrected documents. Event-loop thread only.

#include <QObject>
#include <QPointer>
#include <QString>

namespace corvexa::config {
class ConfigurationManager;
}

namespace corvexa::pipelines {

class PipelineDefaultValuesAndRules : public QObject {
  Q_OBJECT
public:
  explicit PipelineDefaultValuesAndRules(config::ConfigurationManager* manager,
                                         QObject* parent = nullptr);

  // For a name ending in "pipeline.ini": the fixed values, quietly, then the
  // rules of `pgie`; for "analytics.ini": the rules of `property`.
  void apply_default_values(const QString& name);
  // Acts only for the pipeline file's `pgie` and `sgie…` sections and the
  // analytics file's `property`; notifies what it turns off, as itself.
  void check_rules(const QString& name, const QString& section);

private:
  void changed(const QString& name, const QString& section, QObject* origin);

  QPointer<config::ConfigurationManager> manager_;
};

}  // namespace corvexa::pipelines
