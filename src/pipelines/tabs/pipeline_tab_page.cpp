/*
 * Lays out a settings page as a heading above a body, and gives subclasses helpers that create an
 * editor for one key of a file, put it in a titled box and remember it. The typed add_ helpers
 * pass through keep() to add_to_box(), so stop() reaches their editors without further work in the
 * subclass. File names are asked of the manager on each call, and are empty without one.
 */
#include "pipelines/tabs/pipeline_tab_page.h"

#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "config/checkbox_active.h"
#include "config/configuration_manager.h"
#include "config/line_edit_active.h"
#include "config/slider_active.h"

namespace corvexa::pipelines {

PipelineTabPage::PipelineTabPage(const PipelineTabsContext& context, const QString& title,
                                 bool scrolling, QWidget* parent)
    : QWidget(parent), context_(context) {
  auto* layout = new QVBoxLayout(this);
  // The label shows rich text, so the title is escaped; a "<" in it would otherwise be read as
  // markup.
  layout->addWidget(new QLabel(QStringLiteral("<h2>%1</h2>").arg(title.toHtmlEscaped()), this));
  if (!scrolling) {
    body_ = new QVBoxLayout;
    body_->setContentsMargins(0, 0, 0, 0);
    // The layout has no parent until this call; from then on its parentWidget() is the page, which
    // add_box() uses.
    layout->addLayout(body_, 1);
    return;
  }
  auto* scroll = new QScrollArea(this);
  // Lets the holder grow with the viewport. The body sits inside the holder, so the boxes scroll
  // while the heading stays in place.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* holder = new QWidget(scroll);
  body_ = new QVBoxLayout(holder);
  body_->setContentsMargins(0, 0, 0, 0);
  scroll->setWidget(holder);
  layout->addWidget(scroll, 1);
}

QString PipelineTabPage::pipeline_name() const {
  return manager() ? manager()->get_configuration_pipeline_fullname() : QString();
}

QString PipelineTabPage::analytics_name() const {
  return manager() ? manager()->get_configuration_analytics_fullname() : QString();
}

void PipelineTabPage::stop() {
  // The entries are QPointers: an editor deleted earlier, for example along with its box, reads as
  // null and is skipped.
  for (const auto& editor : std::as_const(editors_))
    if (editor) editor->stop();
}

QGroupBox* PipelineTabPage::add_box(const QString& title) {
  // On a scrolling page the parent is the holder inside the scroll area, otherwise the page
  // itself.
  auto* box = new QGroupBox(title, body_->parentWidget() ? body_->parentWidget() : this);
  // Constructing the layout with the box as parent installs it, and box_layout() relies on finding
  // it there.
  new QVBoxLayout(box);
  body_->addWidget(box);
  return box;
}

// The cast is unchecked, so pass only boxes whose layout is a QVBoxLayout, as those from add_box()
// are.
QVBoxLayout* PipelineTabPage::box_layout(QGroupBox* box) {
  return static_cast<QVBoxLayout*>(box->layout());
}

// The only place that fills editors_; an editor put into a box by other means is not reached by
// stop().
void PipelineTabPage::add_to_box(QGroupBox* box, config::BoundEditor* editor) {
  editors_ << editor;
  box_layout(box)->addWidget(editor);
}

config::CheckboxActive* PipelineTabPage::add_switch(QGroupBox* box, const QString& file,
                                                    const QString& section, const QString& key,
                                                    bool fallback, const QString& title) {
  return keep(box, new config::CheckboxActive(box, manager(), file, section, key, fallback, title));
}

config::ComboboxActive* PipelineTabPage::add_list(QGroupBox* box, const QString& file,
                                                  const QString& section, const QString& key,
                                                  const QVariant& fallback, const QString& title,
                                                  const config::ComboboxActive::Values& values,
                                                  config::ComboboxActive::Converter convert) {
  return keep(box, new config::ComboboxActive(box, manager(), file, section, key, fallback, title,
                                              values, std::move(convert)));
}

config::LineEditActive* PipelineTabPage::add_line(QGroupBox* box, const QString& file,
                                                  const QString& section, const QString& key,
                                                  const QString& fallback, const QString& title,
                                                  const QString& placeholder) {
  return keep(box, new config::LineEditActive(box, manager(), file, section, key, fallback, title,
                                              QString(), placeholder));
}

config::LineEditActive* PipelineTabPage::add_number(QGroupBox* box, const QString& section,
                                                    const QString& key, int fallback,
                                                    const QString& title, int minimum,
                                                    int maximum) {
  // Takes no file argument, as the value belongs to the pipeline file. A range of 1 to 100 gives
  // the placeholder "1-100".
  auto* editor = add_line(box, pipeline_name(), section, key, QString::number(fallback), title,
                          QStringLiteral("%1-%2").arg(minimum).arg(maximum));
  // The editor is the validator's parent and deletes it.
  editor->set_validator(new QIntValidator(minimum, maximum, editor));
  return editor;
}

config::SliderActive* PipelineTabPage::add_slider(QGroupBox* box, const QString& section,
                                                  const QString& key, int fallback,
                                                  const QString& title, int minimum, int maximum) {
  return keep(box, new config::SliderActive(box, manager(), pipeline_name(), section, key, fallback,
                                            title, minimum, maximum, true));
}

}  // namespace corvexa::pipelines
