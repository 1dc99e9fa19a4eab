#pragma once
// The example alerts shipped with the console, in groups: choosing one shows
// its topic and rule and takes its three templates, so an expert starts from
// a working rule instead of an empty one. Event-loop thread only.

#include <QJsonValue>
#include <QWidget>

class QLineEdit;
class QListWidget;

namespace corvexa::eventbus {

class AlertCodeEditor;

class ExampleAlertPicker : public QWidget {
  Q_OBJECT
public:
  // `folder` holds one sub-folder per group of examples.
  explicit ExampleAlertPicker(const QString& folder, QWidget* parent = nullptr);

  QString topic() const;
  // The shown rule parsed as JSON, {} when it does not parse.
  QJsonValue rule() const;
  QString template_text(int kind_index) const { return templates_[kind_index]; }
  QListWidget* groups() const { return groups_; }
  QListWidget* examples() const { return examples_; }

private:
  void show_group(const QString& group);
  void show_example(const QString& path);

  QString folder_;
  QListWidget* groups_ = nullptr;
  QListWidget* examples_ = nullptr;
  QLineEdit* topic_ = nullptr;
  AlertCodeEditor* rule_ = nullptr;
  QString templates_[3];
};

}  // namespace corvexa::eventbus
