#pragma once
// The pipeline a page's events come from: one radio button per pipeline of
// the device. Choosing one announces it, so the page reloads the parts that
// depend on it. On the pipeline-status page it also makes the condition
// "this pipeline is not running". Event-loop thread only.

#include <QButtonGroup>
#include <QString>
#include <QStringList>

#include "eventbus/basic/basic_part.h"

class QRadioButton;

namespace corvexa::eventbus {

class PipelineChoicePart : public BasicPart {
  Q_OBJECT
public:
  static constexpr const char* TITLE = "Pipelines";
  static constexpr const char* MEMBER = "pipelines";

  PipelineChoicePart(const QStringList& pipelines, bool makes_status_rule,
                     QWidget* parent = nullptr);

  // Empty while none is chosen.
  QString pipeline() const { return pipeline_; }
  // Chooses the pipeline's button (as a click would); false when the device
  // has no such pipeline.
  bool choose(const QString& pipeline);
  QList<QRadioButton*> buttons() const;

  QJsonObject rule() const override;
  QStringList text() const override;
  QJsonObject serialize() const override;
  void deserialize(const QJsonObject& data) override;

Q_SIGNALS:
  void pipeline_chosen(const QString& pipeline);

private:
  void on_toggled(QAbstractButton* button, bool checked);

  QButtonGroup group_;
  QString pipeline_;
  bool makes_status_rule_;
};

}  // namespace corvexa::eventbus
