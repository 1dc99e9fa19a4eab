#pragma once
// The popup in which the pipeline editor picks inputs: "All" and "None", a
// wrapping flow of selectable tiles, one per stream of a manager's cache in
// the order of their ids, and "Ok", which hands the selected ids on. Clicks
// inside stay inside, so the menu holding the popup stays open.
// Event-loop thread only.

#include <QFrame>
#include <QList>
#include <QStringList>
#include <functional>

class QPushButton;

namespace corvexa::config {
class ConfigurationManager;
}
namespace corvexa::playback {
class FlowLayout;
}

namespace corvexa::inputs {

class InputSmallWidget;

class InputSelectWidget : public QFrame {
  Q_OBJECT
public:
  using Completion = std::function<void(const QStringList& selected_ids)>;

  InputSelectWidget(QWidget* parent, Completion done);

  // One tile per stream; streams whose document has no name are left out.
  void reload_ui(config::ConfigurationManager* manager, const QStringList& selected_ids);
  void select_all(bool selected);
  // The ids of the selected tiles, in the order shown.
  QStringList selected_ids() const;

  const QList<InputSmallWidget*>& tiles() const { return tiles_; }
  QPushButton* all_button() const { return all_; }
  QPushButton* none_button() const { return none_; }
  QPushButton* ok_button() const { return ok_; }

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  Completion done_;
  QPushButton* all_;
  QPushButton* none_;
  QPushButton* ok_;
  QWidget* flow_holder_;
  playback::FlowLayout* flow_;
  QList<InputSmallWidget*> tiles_;
};

}  // namespace corvexa::inputs
