#pragma once
// One object class as a small tile: its name over its icon. A left click
// toggles the selection of a selectable tile and is announced; style
// property "selected" follows it. Event-loop thread only.

#include <QFrame>
#include <QString>
#include "widgets/click_gesture.h"

class QLabel;

namespace corvexa::pipelines {

class DetectionClassSmallWidget : public QFrame {
  Q_OBJECT
public:
  DetectionClassSmallWidget(const QString& class_id, const QString& class_name,
                            bool selectable = true, QWidget* parent = nullptr);

  const QString& class_id() const { return class_id_; }
  const QString& class_name() const { return class_name_; }
  bool is_selected() const { return selected_; }
  // Shows the selection without announcing it.
  void set_selected(bool selected);
  QLabel* name_label() const { return name_; }

Q_SIGNALS:
  void selection_changed(DetectionClassSmallWidget* tile, bool selected);

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  QString class_id_;
  QString class_name_;
  bool selectable_;
  bool selected_ = false;
  ClickGesture click_;
  QLabel* name_;
  QLabel* icon_;
};

}  // namespace corvexa::pipelines
