#pragma once
// What every settings tab of the pipeline editor shares: its heading, an
// optional scrolling body, titled boxes of bound editors on the pipeline and
// analytics files, and stop(), which ends every editor's subscription before
// the window lets the manager go. Event-loop thread only.

#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "config/combobox_active.h"
#include "pipelines/editor/pipeline_right_panel.h"

class QGroupBox;
class QVBoxLayout;

namespace corvexa::config {
class BoundEditor;
class CheckboxActive;
class LineEditActive;
class SliderActive;
}  // namespace corvexa::config

namespace corvexa::pipelines {

class PipelineTabPage : public QWidget {
  Q_OBJECT
public:
  PipelineTabPage(const PipelineTabsContext& context, const QString& title, bool scrolling,
                  QWidget* parent);

  // Ends the subscriptions of the editors and of the tab's own lists.
  virtual void stop();

  config::ConfigurationManager* manager() const { return context_.manager; }
  QString pipeline_name() const;
  QString analytics_name() const;

protected:
  const PipelineTabsContext& context() const { return context_; }
  // The body below the heading.
  QVBoxLayout* body() const { return body_; }
  QGroupBox* add_box(const QString& title);
  static QVBoxLayout* box_layout(QGroupBox* box);

  // Editors stopped with the tab; each is added to the box.
  config::CheckboxActive* add_switch(QGroupBox* box, const QString& file, const QString& section,
                                     const QString& key, bool fallback, const QString& title);
  config::ComboboxActive* add_list(QGroupBox* box, const QString& file, const QString& section,
                                   const QString& key, const QVariant& fallback,
                                   const QString& title,
                                   const config::ComboboxActive::Values& values,
                                   config::ComboboxActive::Converter convert = nullptr);
  config::LineEditActive* add_line(QGroupBox* box, const QString& file, const QString& section,
                                   const QString& key, const QString& fallback,
                                   const QString& title, const QString& placeholder);
  // A line edit for a whole number in the range; the placeholder names it.
  config::LineEditActive* add_number(QGroupBox* box, const QString& section, const QString& key,
                                     int fallback, const QString& title, int minimum, int maximum);
  // The title holds "{}" where the value goes.
  config::SliderActive* add_slider(QGroupBox* box, const QString& section, const QString& key,
                                   int fallback, const QString& title, int minimum, int maximum);
  template <class Editor>
  Editor* keep(QGroupBox* box, Editor* editor) {
    add_to_box(box, editor);
    return editor;
  }

private:
  void add_to_box(QGroupBox* box, config::BoundEditor* editor);

  PipelineTabsContext context_;
  QVBoxLayout* body_;
  QList<QPointer<config::BoundEditor>> editors_;
};

}  // namespace corvexa::pipelines
