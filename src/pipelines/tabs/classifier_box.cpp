/*
 * Assembles the settings of one classifier from three parts that work on the same section: the
 * enable checkbox, the model selection and the class list. The section name is derived from the
 * box's number, which stays fixed after construction. The delete button only emits a signal with
 * that number; the box removes nothing itself. stop() is passed on to all three parts.
 */
#include "pipelines/tabs/classifier_box.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/checkbox_active.h"
#include "config/configuration_manager.h"
#include "pipelines/models/pipeline_model_selection.h"
#include "pipelines/pipeline_keys.h"
#include "pipelines/tabs/classifier_class_list.h"

namespace corvexa::pipelines {

// number_ is set before the body runs because section() depends on it: 3 gives "sgie3".
ClassifierBox::ClassifierBox(const PipelineTabsContext& context, int number, QWidget* parent)
    : QGroupBox(tr("Neural network classifier %1").arg(number), parent), number_(number) {
  setObjectName("ClassifierBox");
  auto* layout = new QVBoxLayout(this);
  auto* manager = context.manager;
  // Without a manager the file name is empty, and the parts are still built.
  const QString file = manager ? manager->get_configuration_pipeline_fullname() : QString();
  enable_ = new config::CheckboxActive(this, manager, file, section(),
                                       QString::fromLatin1(SGIE_ENABLE_KEY), false,
                                       tr("Classification functions"));
  layout->addWidget(enable_);
  model_ = new PipelineModelSelection(this, context.host, manager, section());
  layout->addWidget(model_);
  layout->addWidget(
      new QLabel(QStringLiteral("<b>%1</b>").arg(tr("Operate on detected objects")), this));
  classes_ = new ClassifierClassList(manager, section(), this);
  layout->addWidget(classes_);
  delete_ = new QPushButton(tr("Delete this classifier"), this);
  layout->addWidget(delete_, 0, Qt::AlignLeft);
  connect(delete_, &QPushButton::clicked, this, [this] { Q_EMIT delete_requested(number_); });
  // The box is made after the file was announced; it shows it at once.
  enable_->reload_ui();
  model_->reload_ui();
  classes_->reload_ui();
}

QString ClassifierBox::section() const { return sgie_section(number_); }

// The checkbox and the class list are told of the deletion before they are stopped; the model
// selection has no such state and is only stopped.
void ClassifierBox::set_waiting_to_delete() {
  enable_->set_waiting_to_delete(true);
  classes_->set_waiting_to_delete();
  stop();
}

void ClassifierBox::stop() {
  enable_->stop();
  model_->stop();
  classes_->stop();
}

}  // namespace corvexa::pipelines
