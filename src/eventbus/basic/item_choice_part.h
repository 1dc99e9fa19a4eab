#pragma once
// A choice among the regions, streams, lines, directions or classes of the
// chosen pipeline: "Any" (ticked at first) over a flow of one box per item.
// Each ticked item becomes a condition; several are joined by "or".
// Event-loop thread only.

#include <QList>
#include <QString>
#include <QStringList>

#include "eventbus/basic/basic_mode_sources.h"
#include "eventbus/basic/basic_part.h"

class QCheckBox;

namespace corvexa::playback {
class FlowLayout;
}

namespace corvexa::eventbus {

// What tells the choices apart: their texts and the message member matched.
struct ChoiceKind {
  QString title;
  QString description;
  QString member;
  // The message's tag compared with the item; empty for directions, which
  // look into the detected objects instead.
  QString tag_var;
  QString not_loaded;
  QString none_warning;  // "%1" stands for the pipeline
  QString items_info;    // "%1" stands for the pipeline
};

class ItemChoicePart : public BasicPart {
  Q_OBJECT
public:
  static const ChoiceKind& regions_kind();
  static const ChoiceKind& streams_kind();
  static const ChoiceKind& directions_kind();
  static const ChoiceKind& lines_kind();
  static const ChoiceKind& classes_kind();
  static const ChoiceKind& classes_in_regions_kind();

  explicit ItemChoicePart(const ChoiceKind& kind, QWidget* parent = nullptr);

  // New boxes for the items, all ticked and disabled under a ticked "Any",
  // with the kind's status for the pipeline.
  void reload(const QString& pipeline, const QList<ChoiceItem>& items);
  // The same with a status the caller words (the class-in-region part).
  void reload(const QList<ChoiceItem>& items, const QString& status, bool warning);

  bool any() const;
  void set_any(bool any);
  // Ids of the items counted as chosen: all under "Any", else the ticked.
  QStringList selected_ids() const;
  QCheckBox* any_box() const { return any_; }
  QList<QCheckBox*> boxes() const { return boxes_; }
  const QList<ChoiceItem>& items() const { return items_; }

  QJsonObject rule() const override;
  QStringList text() const override;
  QJsonObject serialize() const override;
  void deserialize(const QJsonObject& data) override;

Q_SIGNALS:
  // After every change of "Any" or of a box.
  void selection_changed(const QStringList& ids);

private:
  QJsonObject condition(const QString& id) const;
  void on_any_toggled(bool any);
  void announce();

  ChoiceKind kind_;
  QCheckBox* any_;
  QWidget* flow_holder_;
  playback::FlowLayout* flow_;
  QList<ChoiceItem> items_;
  QList<QCheckBox*> boxes_;
  bool quiet_ = false;  // one announcement for a change of many boxes
};

}  // namespace corvexa::eventbus
