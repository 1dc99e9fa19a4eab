/*
 * Builds a frame of three stacked layouts (title row, content, checks) and keeps its state in
 * dynamic properties. set_checks() rebuilds the lower list and derives the status from it, while
 * set_active() only switches a property. Both go through set_style_property(), and status() and
 * is_active() read the same properties back. A left press on the frame and a click on the button
 * emit the same signal.
 */
#include "pipelines/editor/pipeline_step_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "widgets/stylable.h"

namespace corvexa::pipelines {

PipelineStepWidget::PipelineStepWidget(const QString& title, const QString& icon_base_name,
                                       QWidget* parent)
    : QFrame(parent) {
  setObjectName(QStringLiteral("pipeline_step"));
  // Both properties get a value here so that set_style_property() can recognise an equal first
  // update and skip it.
  setProperty("status", QString());
  setProperty("active", false);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  // The bold tag makes the label rich text, so the title is escaped to keep a "<" or "&" in it
  // literal.
  title_ = new QLabel(QStringLiteral("<b>%1</b>").arg(title.toHtmlEscaped()), this);
  button_ = new QPushButton(this);
  button_->setFixedSize(18, 18);
  button_->setIconSize(QSize(16, 16));
  button_->setIcon(get_stylable_icon(icon_base_name));
  connect(button_, &QPushButton::clicked, this, &PipelineStepWidget::clicked);
  top->addWidget(title_);
  top->addStretch(1);
  top->addWidget(button_);
  layout->addLayout(top);
  content_ = new QVBoxLayout;
  layout->addLayout(content_);
  checks_ = new QVBoxLayout;
  layout->addLayout(checks_);
  layout->addStretch(1);
}

void PipelineStepWidget::set_checks(const QStringList& warnings, const QStringList& errors) {
  // takeAt() hands over only the layout item; the label is a child of this widget and would stay
  // visible if it were not deleted too.
  while (QLayoutItem* item = checks_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (!warnings.isEmpty()) {
    add_check_line(tr("Warnings"), true);
    for (const QString& warning : warnings) add_check_line(warning, false);
  }
  if (!errors.isEmpty()) {
    add_check_line(tr("Errors"), true);
    for (const QString& error : errors) add_check_line(error, false);
  }
  // Errors outrank warnings: one error and three warnings give "error".
  const QString status = !errors.isEmpty()     ? QStringLiteral("error")
                         : !warnings.isEmpty() ? QStringLiteral("warning")
                                               : QString();
  set_style_property("status", status);
}

void PipelineStepWidget::add_check_line(const QString& text, bool heading) {
  auto* line = new QLabel(this);
  line->setTextFormat(Qt::PlainText);
  line->setText(text);
  line->setWordWrap(true);
  if (heading) {
    QFont bold = line->font();
    bold.setBold(true);
    line->setFont(bold);
  }
  checks_->addWidget(line);
}

QStringList PipelineStepWidget::check_lines() const {
  QStringList lines;
  for (int i = 0; i < checks_->count(); ++i)
    if (auto* label = qobject_cast<QLabel*>(checks_->itemAt(i)->widget())) lines << label->text();
  return lines;
}

void PipelineStepWidget::set_active(bool active) { set_style_property("active", active); }

void PipelineStepWidget::set_style_property(const char* name, const QVariant& value) {
  if (property(name) == value) return;
  set_stylable_element_property(this, name, value);
}

void PipelineStepWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) Q_EMIT clicked();
  QFrame::mousePressEvent(event);
}

}  // namespace corvexa::pipelines
