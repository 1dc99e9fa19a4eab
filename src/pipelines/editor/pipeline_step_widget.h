#pragma once
// One step of the pipeline overview: its bold title and configuration button,
// the step's own content and the list of what is wrong with it. Style sheets
// read the properties `status` ("warning", "error" or empty) and `active`
// (the step whose settings tab is shown). Event-loop thread only.

#include <QFrame>
#include <QStringList>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace corvexa::pipelines {

class PipelineStepWidget : public QFrame {
  Q_OBJECT
public:
  PipelineStepWidget(const QString& title, const QString& icon_base_name,
                     QWidget* parent = nullptr);

  // Where the step puts its own widgets, between the title and the checks.
  QVBoxLayout* content_layout() const { return content_; }
  void set_checks(const QStringList& warnings, const QStringList& errors);
  void set_active(bool active);

  QLabel* title_label() const { return title_; }
  QPushButton* config_button() const { return button_; }
  // The check list's lines as shown, headings included.
  QStringList check_lines() const;
  QString status() const { return property("status").toString(); }
  bool is_active() const { return property("active").toBool(); }

Q_SIGNALS:
  void clicked();

protected:
  void mousePressEvent(QMouseEvent* event) override;

private:
  void set_style_property(const char* name, const QVariant& value);
  void add_check_line(const QString& text, bool heading);

  QLabel* title_;
  QPushButton* button_;
  QVBoxLayout* content_;
  QVBoxLayout* checks_;
};

}  // namespace corvexa::pipelines
