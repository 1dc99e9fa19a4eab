/*
 * Builds the editor for one model reference and ties its parts to the model's configuration
 * document. The reference is turned once into a cache name and an editable flag, and the classes
 * area and the default controls are created with that name. They are filled by an announcement of
 * the document at the end of the constructor, so they must exist before it is sent. A common model
 * is changed by way of customize, which makes a copy and asks the host to open a tab on it.
 */
#include "pipelines/models/detection_model_editor_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

#include "config/color_button_active.h"
#include "config/configuration_manager.h"
#include "config/slider_active.h"
#include "pipelines/models/class_values.h"
#include "pipelines/models/classes_customization_container.h"
#include "pipelines/models/model_config.h"
#include "pipelines/models/model_customization.h"
#include "pipelines/models/model_editor_host.h"
#include "pipelines/models/model_reference.h"
#include "shell/help_browser.h"

namespace corvexa::pipelines {

namespace {
constexpr int THRESHOLD_MIN = 1;
constexpr int THRESHOLD_MAX = 100;
}  // namespace

DetectionModelEditorWidget::DetectionModelEditorWidget(QWidget* parent, ModelEditorHost* host,
                                                       config::ConfigurationManager* manager,
                                                       const QString& reference)
    : QWidget(parent),
      host_(host),
      manager_(manager),
      reference_(reference),
      model_config_name_(manager ? get_configuration_pipeline_model_config_name(*manager, reference)
                                 : QString()),
      editable_(is_editable_model_reference(reference)) {
  setObjectName("DetectionModelEditorWidget");
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  left->addWidget(
      new QLabel(QStringLiteral("<h3>%1</h3>").arg(title().toHtmlEscaped()) + tr(" model"), this));
  classes_ = new ClassesCustomizationContainer(this, manager, model_config_name_, editable_);
  left->addWidget(classes_, 1);
  layout->addLayout(left, 1);
  right_tabs_ = new QTabWidget(this);
  right_tabs_->addTab(make_config_tab(), tr("Config"));
  right_tabs_->addTab(new shell::HelpBrowserStyled(QString::fromLatin1(MODEL_HELP_KEY), this),
                      tr("Help"));
  layout->addWidget(right_tabs_);
  // Everything above fills itself from the document's announcement.
  if (manager_ && existing_configuration(*manager_, model_config_name_))
    manager_->re_notify_on_cached_configuration(model_config_name_);
  else
    classes_->reload_ui();
}

QString DetectionModelEditorWidget::title() const { return get_model_name(reference_); }

QWidget* DetectionModelEditorWidget::make_config_tab() {
  auto* tab = new QWidget(this);
  auto* layout = new QVBoxLayout(tab);
  auto* box = new QFrame(tab);
  box->setObjectName("DefaultClassValues");
  auto* box_layout = new QVBoxLayout(box);
  box_layout->addWidget(
      new QLabel(QStringLiteral("<h2>%1</h2>").arg(tr("Default values for all classes")), box));
  default_border_ = new config::ColorButtonActive(box, manager_, model_config_name_,
                                                  CLASS_ATTRS_ALL, BORDER_COLOR_KEY,
                                                  DEFAULT_BORDER_COLOR, tr("Default border color"));
  // The two functions convert between the stored fraction and the slider position: 0.29 becomes 29
  // and goes back as 0.29. Rounding is needed because 0.29 * 100 lies slightly below 29 and a
  // plain cast would give 28.
  default_threshold_ = new config::SliderActive(
      box, manager_, model_config_name_, CLASS_ATTRS_ALL, THRESHOLD_KEY, DEFAULT_THRESHOLD,
      tr("Default min. precision {}%"), THRESHOLD_MIN, THRESHOLD_MAX, true,
      [](double value) { return static_cast<int>(std::lround(value * 100.0)); },
      [](int position) { return QVariant(position / 100.0); });
  box_layout->addWidget(default_border_);
  box_layout->addWidget(default_threshold_);
  default_border_->setEnabled(editable_);
  default_threshold_->setEnabled(editable_);
  layout->addWidget(box);
  if (!editable_) {
    layout->addWidget(new QLabel(
        QStringLiteral("<h3>%1</h3>").arg(tr("This is common model for all pipelines")), tab));
    // Absolute references are read-only as well, but only a common model gets the button, so
    // customize_ stays null for the others.
    if (is_common_model_reference(reference_)) {
      customize_ = new QPushButton(tr("Customize and use as new model"), tab);
      connect(customize_, &QPushButton::clicked, this, &DetectionModelEditorWidget::customize);
      layout->addWidget(customize_);
    }
  }
  layout->addStretch(1);
  return tab;
}

void DetectionModelEditorWidget::customize() {
  // The manager is held by a guarded pointer and may have gone since the button was built.
  if (!manager_) return;
  const auto new_reference = customize_common_model(*manager_, reference_, this);
  // With no new reference nothing opens, and without a host the copy is made but no tab shows it.
  // The attribute tells the new tab which model to edit.
  if (new_reference && host_)
    host_->show_left_tab(config::PipelineLeftTabs::DETECTION_MODEL,
                         {{QString::fromLatin1(MODEL_NAME_ATTR), *new_reference}});
}

void DetectionModelEditorWidget::stop() {
  // The constructor creates all three even when the manager is null or the model cannot be read,
  // so no null test is needed.
  default_border_->stop();
  default_threshold_->stop();
  classes_->stop();
}

}  // namespace corvexa::pipelines
