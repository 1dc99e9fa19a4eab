#pragma once
// The product logo at the left of the top tool-bar area; double-clicking it
// asks for the welcome tab.

#include <QToolBar>

namespace corvexa {

class LogoToolbar : public QToolBar {
  Q_OBJECT
public:
  explicit LogoToolbar(QWidget* parent = nullptr);

Q_SIGNALS:
  void double_clicked();

protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace corvexa
