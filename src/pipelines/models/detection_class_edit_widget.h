#pragma once
// One class of a detector as an edit tile: its name, its icon framed in the
// border colour and filled with the fill colour, the "border" and "fill"
// colour buttons, and the minimum precision slider. The tile reports the
// user's edits; its owner stores them. Style property "customized" marks a
// customised class, "selected" a selected tile. Event-loop thread only.

#include <QColor>
#include <QFrame>
#include <QString>
#include "widgets/click_gesture.h"

class QLabel;
class QSlider;

namespace corvexa::pipelines {

class ClassColorButton;
struct DetectionClassValues;

class DetectionClassEditWidget : public QFrame {
  Q_OBJECT
public:
  DetectionClassEditWidget(int class_id, const QString& class_name, double threshold,
                           const QColor& border_color, const QColor& blend_color, bool selectable,
                           bool editable, QWidget* parent = nullptr);

  int class_id() const { return class_id_; }
  const QString& class_name() const { return class_name_; }
  double threshold() const;
  const QColor& border_color() const;
  const QColor& blend_color() const;
  bool is_editable() const { return editable_; }
  bool is_selected() const { return selected_; }
  bool is_customized() const { return customized_; }

  void set_selected(bool selected);
  void set_customized(bool customized);
  // Shows stored values without reporting any change.
  void update_values(const DetectionClassValues& values);

  QLabel* name_label() const { return name_; }
  QLabel* icon_label() const { return icon_; }
  QLabel* threshold_label() const { return threshold_label_; }
  QSlider* slider() const { return slider_; }
  ClassColorButton* border_button() const { return border_; }
  ClassColorButton* blend_button() const { return blend_; }

Q_SIGNALS:
  void threshold_changed(DetectionClassEditWidget* tile, double value);
  // An invalid colour: cleared.
  void border_changed(DetectionClassEditWidget* tile, const QColor& colour);
  void blend_changed(DetectionClassEditWidget* tile, const QColor& colour);
  void selection_changed(DetectionClassEditWidget* tile, bool selected);

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void show_threshold(double threshold);
  void draw_icon();
  void on_slider_moved(int position);

  int class_id_;
  QString class_name_;
  bool selectable_;
  bool editable_;
  bool selected_ = false;
  bool customized_ = false;
  ClickGesture click_;
  bool showing_ = false;  // slider moves made by showing a value are not reported
  QLabel* name_;
  QLabel* icon_;
  ClassColorButton* border_;
  ClassColorButton* blend_;
  QLabel* threshold_label_;
  QSlider* slider_;
};

}  // namespace corvexa::pipelines
