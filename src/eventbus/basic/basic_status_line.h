#pragma once
// The line under a part's description that says what is wrong (a warning:
// orange, with the warning icon) or what is shown (an information: normal
// colour, no icon). Without text the line is hidden. Event-loop thread only.

#include <QString>
#include <QWidget>

class QLabel;

namespace corvexa::eventbus {

class BasicStatusLine : public QWidget {
  Q_OBJECT
public:
  explicit BasicStatusLine(QWidget* parent = nullptr);

  void show_warning(const QString& text);
  void show_info(const QString& text);
  void clear_status();

  QString text() const;
  bool is_warning() const { return warning_; }

private:
  void show_status(const QString& text, bool warning);

  QLabel* icon_;
  QLabel* text_;
  bool warning_ = false;
};

}  // namespace corvexa::eventbus
