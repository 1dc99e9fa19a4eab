/*
 * Shows one model reference as an icon, two texts and a button, and leads a click on the tile or
 * the button to activate(). That emits `clicked` first and then, if the tile was made to open
 * editors, asks the host for the tab of the model's type. The reference is fixed at construction,
 * so another model needs a new tile.
 */
#include "pipelines/models/model_small_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/create_icon.h"
#include "pipelines/models/model_editor_host.h"
#include "pipelines/models/model_reference.h"
#include "widgets/click_gesture.h"
#include "widgets/stylable.h"

namespace corvexa::pipelines {

namespace {
constexpr int CONFIG_BUTTON_SIZE = 18;

// Every type other than DETECTION leads to the classification tab.
config::PipelineLeftTabs tab_for(config::ModelType type) {
  return type == config::ModelType::DETECTION ? config::PipelineLeftTabs::DETECTION_MODEL
                                              : config::PipelineLeftTabs::CLASSIFICATION_MODEL;
}
}  // namespace

// The name is escaped because the label shows rich text: "a<b.ini" must appear as "a<b" and not
// start a tag.
ModelSmallWidget::ModelSmallWidget(const QString& model_path_name, config::ModelType model_type,
                                   bool open_editor, ModelEditorHost* host, QWidget* parent)
    : QFrame(parent),
      model_path_name_(model_path_name),
      model_type_(model_type),
      open_editor_(open_editor),
      host_(host),
      name_(new QLabel(
          QStringLiteral("<b>%1</b>").arg(get_model_name(model_path_name).toHtmlEscaped()), this)),
      description_(new QLabel(this)) {
  setObjectName("ModelSmallWidget");
  // Icon and description follow from the file name alone; the model's document is not read.
  const bool ours = is_corvexa_model(model_path_name);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(config::create_icon(
      QString::fromLatin1(ours ? CORVEXA_MODEL_ICON : NVIDIA_MODEL_ICON),
      QString::fromLatin1(config::ICON_DETECTIONS), QSize(ICON_SIZE, ICON_SIZE), {}, this));
  auto* texts = new QVBoxLayout;
  texts->addWidget(name_);
  description_->setText(ours ? tr("Yolov5 custom optimized model") + "\n" + tr("23 classes")
                             : tr("NVIDIA trained model"));
  texts->addWidget(description_);
  layout->addLayout(texts, 1);
  config_ = create_stylable_button("ModelSmallWidgetConfig", CONFIG_BUTTON_SIZE, CONFIG_BUTTON_SIZE,
                                   [this] { activate(); });
  config_->setParent(this);
  config_->setIcon(get_stylable_icon(QString::fromLatin1(config::ICON_CONFIG)));
  layout->addWidget(config_, 0, Qt::AlignRight | Qt::AlignBottom);
  setToolTip(model_path_name);
  // Matches the initial selected_, because set_selected(false) returns early on a new tile and
  // would leave the property unset.
  setProperty("selected", false);
}

void ModelSmallWidget::set_selected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  set_stylable_element_property(this, "selected", selected);
}

void ModelSmallWidget::activate() {
  // Listeners hear of the click even when no editor can open, as in the chooser, which passes no
  // host.
  Q_EMIT clicked(this);
  if (open_editor_ && host_ && !model_path_name_.isEmpty())
    host_->show_left_tab(tab_for(model_type_),
                         {{QString::fromLatin1(MODEL_NAME_ATTR), model_path_name_}});
}

void ModelSmallWidget::mousePressEvent(QMouseEvent* event) { click_.press(event); }

// Nothing is activated on the press; the action waits until click_ reports a click on release.
void ModelSmallWidget::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = click_.release(event, *this);
  if (click) activate();
}

}  // namespace corvexa::pipelines
