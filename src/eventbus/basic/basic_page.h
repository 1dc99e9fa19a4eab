#pragma once
// One situation's page: its header (icon, name, description) and its parts.
// The rule joins the parts' conditions by "and" in part order; choosing a
// pipeline reloads the parts that list what that pipeline has configured.
// Event-loop thread only; the class list of the class-in-region part is
// rebuilt on the next turn of the event loop after the regions change.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "eventbus/basic/basic_mode_options.h"
#include "eventbus/basic/basic_mode_sources.h"
#include "eventbus/basic/basic_page_recipes.h"
#include "eventbus/rules/event_types.h"

class QVBoxLayout;

namespace corvexa::eventbus {

class BasicPart;
class ItemChoicePart;
class PipelineChoicePart;

class BasicPage : public QWidget {
  Q_OBJECT
public:
  // The pipeline list is read once, here.
  BasicPage(const EventType& type, const PageRecipe& recipe, const BasicModeSources& sources,
            BasicModeOptions options, QWidget* parent = nullptr);

  QString event_type() const { return type_.key; }
  QString topic() const;
  QJsonObject rule() const;
  QStringList text() const;
  QStringList warnings() const;
  // kind "beg", "con" or "end"; empty for any other.
  QString template_text(const QString& kind) const;
  // The parts' members: the basic-mode data's `widget_data`.
  QJsonObject serialize() const;
  void deserialize(const QJsonObject& widget_data);

  const QList<BasicPart*>& parts() const { return parts_; }
  PipelineChoicePart* pipeline_part() const { return pipeline_; }
  // The part of this kind, or nullptr.
  ItemChoicePart* choice_part(PartKind kind) const;

private:
  using ItemLoader = std::function<QList<ChoiceItem>(const QString& pipeline)>;
  struct DependentChoice {
    PartKind kind;
    ItemChoicePart* part;
    ItemLoader load;  // none for the class-in-region part
  };

  void add_header(QVBoxLayout* layout);
  void add_part(PartKind kind, const PageRecipe& recipe, const BasicModeSources& sources);
  void add_choice(PartKind kind, ItemChoicePart* part, ItemLoader load);
  void on_pipeline_chosen(const QString& pipeline);
  void schedule_classes_in_regions_reload();
  void reload_classes_in_regions();

  EventType type_;
  BasicModeOptions options_;
  const BasicModeSources* sources_;
  QVBoxLayout* parts_layout_ = nullptr;
  QList<BasicPart*> parts_;
  QList<DependentChoice> choices_;
  PipelineChoicePart* pipeline_ = nullptr;
  bool classes_reload_pending_ = false;
};

}  // namespace corvexa::eventbus
