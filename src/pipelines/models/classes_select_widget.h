#pragma once
// The class chooser: "All" and "None" over a wrapping flow of small class
// tiles, one per label of the pipeline's primary detector, the label's index
// as id. Used by the classifier boxes and the analytics pages; clicks inside
// stay inside, so it can live in a drop-down menu. Event-loop thread only.

#include <QFrame>
#include <QList>
#include <QStringList>

class QPushButton;

namespace corvexa::config {
class ConfigurationManager;
}
namespace corvexa::playback {
class FlowLayout;
}

namespace corvexa::pipelines {

class DetectionClassSmallWidget;

class ClassesSelectWidget : public QFrame {
  Q_OBJECT
public:
  // The single id that selects every class.
  static inline const QString ALL_CLASSES_ID = QStringLiteral("-1");

  explicit ClassesSelectWidget(QWidget* parent = nullptr);

  // One tile per class label; a tile is selected when its id is in `ids`, or
  // always when `ids` is exactly {"-1"}. Announces nothing.
  void reload_ui(config::ConfigurationManager* manager, const QStringList& ids);
  void select_all();
  void select_none();
  // The ids of the selected tiles, in display order.
  QStringList get_selected_ids_list() const;
  // Also true when there are no tiles.
  bool is_all_selected() const;

  const QList<DetectionClassSmallWidget*>& tiles() const { return tiles_; }
  QPushButton* all_button() const { return all_; }
  QPushButton* none_button() const { return none_; }

Q_SIGNALS:
  void selection_changed(const QStringList& ids);

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void set_all(bool selected);
  void clear_tiles();

  QPushButton* all_;
  QPushButton* none_;
  QWidget* flow_holder_;
  playback::FlowLayout* flow_;
  QList<DetectionClassSmallWidget*> tiles_;
};

}  // namespace corvexa::pipelines
