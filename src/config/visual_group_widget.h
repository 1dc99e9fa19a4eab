#pragma once
// A styled frame grouping the controls of one step, with an optional title
// and a double-click action; style sheets pick its look from `group_type`.

#include <QFrame>
#include <functional>

class QLabel;
class QVBoxLayout;

namespace corvexa::config {

class VisualGroupWidget : public QFrame {
  Q_OBJECT
public:
  using DoubleClick = std::function<void()>;

  explicit VisualGroupWidget(QWidget* parent = nullptr, const QString& group_type = {},
                             const QString& title = {},
                             Qt::Alignment title_alignment = Qt::AlignCenter,
                             DoubleClick on_double_click = nullptr);

  QSize minimumSizeHint() const override;
  QVBoxLayout* group_layout() const { return layout_; }
  QLabel* title_label() const { return title_; }
  QString group_type() const;
  void set_group_type(const QString& group_type);

protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
  QVBoxLayout* layout_;
  QLabel* title_ = nullptr;
  DoubleClick on_double_click_;
};

}  // namespace corvexa::config
