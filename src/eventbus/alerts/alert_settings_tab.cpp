/*
 * Shows one stored rule as a form and writes the whole rule back after an edit. select_alert()
 * reads the document and fill() spreads it over the widgets; an edit runs write_document(), which
 * gathers the form through fields() and stores it with this tab as origin, so that the tab ignores
 * its own announcement. shown_name_ is the rule asked for, while current_name_ is set only once
 * that rule is fully loaded and is what permits writing. basic_mode_ decides which panel is shown
 * and which widgets fields() reads.
 */
#include "eventbus/alerts/alert_settings_tab.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "config/configuration_manager.h"
#include "eventbus/alerts/alert_code_editor.h"
#include "eventbus/alerts/alert_condition_editor.h"
#include "eventbus/alerts/jsonlogic_formatter.h"
#include "eventbus/alerts/schedule_widget.h"
#include "eventbus/eventbus_logging.h"
#include "eventbus/rules/alert_categories.h"
#include "shell/toggle_switch.h"
#include "widgets/stylable.h"

namespace corvexa::eventbus {
namespace {

constexpr const char* EXPERT_ICON = "school_FILL0_wght400_GRAD0_opsz48.svg";

// The mode values start at 1, so value 1 takes the first picture; the array has to stay in the
// order of the enum.
QString large_mode_picture(AlertEventMode mode) {
  static const char* const PICTURES[] = {"event-b.svg", "event-b-c.svg", "event-b-e.svg",
                                         "event-b-c-e.svg"};
  return QString::fromLatin1(PICTURES[static_cast<int>(mode) - 1]);
}

QLabel* caption(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

// The settings tab's JSON texts: an object or an array, as the device reads them.
std::optional<QJsonValue> parse_json(const QString& text, QString* error) {
  // Empty text is a parse error as well, so a caller that accepts a blank field has to check for
  // it first. On failure *error gets the reason with its offset, and error must not be null.
  QJsonParseError parse_error;
  const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parse_error);
  if (parse_error.error != QJsonParseError::NoError) {
    *error =
        QStringLiteral("%1 at offset %2").arg(parse_error.errorString()).arg(parse_error.offset);
    return std::nullopt;
  }
  if (document.isArray()) return QJsonValue(document.array());
  return QJsonValue(document.object());
}

// Surrounding blanks are dropped, so " 60 " gives 60. An empty text, "1.5" and a number too large
// for int give no value.
std::optional<int> whole_number(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  if (!ok) return std::nullopt;
  return value;
}

}  // namespace

// Combines three pipelines with four topics into twelve entries, from
// pipelines/pipeline1/metric/detection.objects_on_scene.max5s to pipelines/+/detections. They are
// only offers: the topic box is editable and takes other texts.
QStringList topic_suggestions() {
  static const char* const TOPICS[] = {"metric/detection.objects_on_scene.max5s",
                                       "metric/detection.objects_in_roi.max5s",
                                       "metric/detection.line_crossing.sum5s", "detections"};
  QStringList topics;
  for (const char* pipeline : {"pipeline1", "pipeline2", "+"})
    for (const char* topic : TOPICS)
      topics
          << QStringLiteral("pipelines/%1/%2").arg(QLatin1String(pipeline), QLatin1String(topic));
  return topics;
}

AlertSettingsTab::AlertSettingsTab(config::ConfigurationManager* manager,
                                   const AlertsManagementOptions& options, QWidget* parent)
    : QWidget(parent), manager_(manager), options_(options), store_(manager) {
  setMinimumWidth(320);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(new QLabel(QStringLiteral("<b>Alert settings</b>"), this));
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  auto* content = new QWidget(scroll);
  auto* layout = new QVBoxLayout(content);
  error_ = new QLabel(content);
  error_->setObjectName(QStringLiteral("alert_error"));
  error_->setWordWrap(true);
  error_->hide();
  layout->addWidget(error_);
  layout->addWidget(make_common());
  panels_ = new QStackedWidget(content);
  // The order of these two pages is fixed by show_panel(): 0 is basic, 1 is expert.
  panels_->addWidget(make_basic_panel());
  panels_->addWidget(make_expert_panel());
  layout->addWidget(panels_);
  layout->addStretch(1);
  scroll->setWidget(content);
  outer->addWidget(scroll);
  // Has to follow the make_ functions, because it connects the widgets they create.
  connect_writes();
  // The origin tells the tab's own writes from those of others. A loaded file comes without one,
  // so it is passed on as null and leads to a reload.
  connect(manager_, &config::ConfigurationManager::configuration_changed, this,
          [this](const QString& path, const QString&, QObject* origin) {
            on_manager_announced(path, origin);
          });
  connect(manager_, &config::ConfigurationManager::configuration_file_loaded, this,
          [this](const QString& path) { on_manager_announced(path, nullptr); });
  // Compares with shown_name_ and not current_name_, so that the error about an unreadable rule
  // also disappears when its file is deleted.
  connect(manager_, &config::ConfigurationManager::configuration_file_deleted, this,
          [this](const QString& path) {
            if (!shown_name_.isEmpty() &&
                path == manager_->get_configuration_alert_fullname(shown_name_) + ".json")
              clear();
          });
  // Nothing can be edited until select_alert() has loaded a rule.
  set_inputs_enabled(false);
}

QWidget* AlertSettingsTab::make_common() {
  auto* box = new QWidget(this);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(caption(QStringLiteral("Name of this alert"), box));
  auto* title_row = new QHBoxLayout;
  title_ = new QLineEdit(box);
  title_->setObjectName(QStringLiteral("alert_title"));
  title_row->addWidget(title_, 1);
  // The test button, like the two mode buttons further down, exists only if expert mode was on
  // when the tab was built; otherwise the pointers stay null and the other methods check for that.
  if (*options_.expert_mode) {
    test_button_ = new QPushButton(QStringLiteral("Test alert"), box);
    connect(test_button_, &QPushButton::clicked, this, &AlertSettingsTab::test_requested);
    title_row->addWidget(test_button_);
  }
  layout->addLayout(title_row);
  auto* enabled_row = new QHBoxLayout;
  enabled_ = new shell::ToggleSwitch(box);
  enabled_->setObjectName(QStringLiteral("alert_enabled"));
  enabled_row->addWidget(enabled_);
  enabled_row->addWidget(caption(QStringLiteral("Alert enabled"), box), 1);
  layout->addLayout(enabled_row);
  layout->addWidget(caption(QStringLiteral("Alert category"), box));
  category_ = new QComboBox(box);
  category_->setObjectName(QStringLiteral("alert_category"));
  const int side = fontMetrics().height() + 8;
  category_->setIconSize(QSize(side, side));
  // The entries follow alert_types() one to one. fill_category() relies on this when it treats
  // everything past that count as a leftover.
  for (const AlertCategory& category : alert_types())
    category_->addItem(get_stylable_icon(QString::fromLatin1(category.icon)),
                       QString::fromLatin1(category.label), QString::fromLatin1(category.key));
  layout->addWidget(category_);
  layout->addWidget(caption(QStringLiteral("Alert schedule"), box));
  schedule_button_ = new QPushButton(ScheduleWidget::summary({}), box);
  schedule_button_->setObjectName(QStringLiteral("alert_schedule"));
  schedule_button_->setIcon(
      get_stylable_icon(QStringLiteral("date_range_FILL0_wght300_GRAD0_opsz48.svg")));
  schedule_button_->setStyleSheet(QStringLiteral("text-align: left"));
  layout->addWidget(schedule_button_);
  if (*options_.expert_mode) {
    basic_choice_ = new QRadioButton(QStringLiteral("Basic mode"), box);
    expert_choice_ = new QRadioButton(QStringLiteral("Expert mode"), box);
    expert_choice_->setIcon(get_stylable_icon(QString::fromLatin1(EXPERT_ICON)));
    auto* group = new QButtonGroup(box);
    group->addButton(basic_choice_);
    group->addButton(expert_choice_);
    layout->addWidget(basic_choice_);
    layout->addWidget(expert_choice_);
  }
  return box;
}

// Each entry carries its mode value as data, which fill() searches for and fields() reads back, so
// the position in the list does not matter.
QComboBox* AlertSettingsTab::make_mode_selector(QWidget* parent, bool large) {
  auto* selector = new QComboBox(parent);
  // Icons get two text lines plus 8 in height and 3.5 times that in width: a font height of 16
  // gives 40 by 140.
  const int height = 2 * fontMetrics().height() + 8;
  if (large) selector->setIconSize(QSize(static_cast<int>(height * 3.5), height));
  for (const AlertEventModeInfo& mode : alert_event_modes())
    selector->addItem(get_stylable_icon(large_mode_picture(mode.mode)),
                      QString::fromLatin1(mode.label), static_cast<int>(mode.mode));
  return selector;
}

QWidget* AlertSettingsTab::make_basic_panel() {
  auto* panel = new QWidget(this);
  auto* layout = new QVBoxLayout(panel);
  layout->addWidget(caption(QStringLiteral("Alert rule"), panel));
  rule_button_ = new QPushButton(panel);
  rule_button_->setObjectName(QStringLiteral("alert_rule_button"));
  rule_button_->setIcon(
      get_stylable_icon(QStringLiteral("conditions_FILL0_wght300_GRAD0_opsz48.svg")));
  rule_button_->setStyleSheet(QStringLiteral("text-align: left"));
  layout->addWidget(rule_button_);
  layout->addWidget(caption(QStringLiteral("How to react to repeated events"), panel));
  basic_mode_selector_ = make_mode_selector(panel, true);
  basic_mode_selector_->setObjectName(QStringLiteral("alert_basic_mode"));
  layout->addWidget(basic_mode_selector_);
  frequency_label_ = new QLabel(QStringLiteral("Notification on event"), panel);
  frequency_slider_ = new QSlider(Qt::Horizontal, panel);
  frequency_slider_->setObjectName(QStringLiteral("alert_frequency_slider"));
  // This slider counts minutes while the rule stores seconds; fill() divides by 60 and fields()
  // multiplies by 60.
  frequency_slider_->setRange(1, 60);
  timeout_label_ = new QLabel(QStringLiteral("Evaluate that the event is over"), panel);
  timeout_slider_ = new QSlider(Qt::Horizontal, panel);
  timeout_slider_->setObjectName(QStringLiteral("alert_timeout_slider"));
  // Seconds, the same unit as in the rule, so the value is taken over without conversion.
  timeout_slider_->setRange(10, 1800);
  for (QWidget* widget :
       {static_cast<QWidget*>(frequency_label_), static_cast<QWidget*>(frequency_slider_),
        static_cast<QWidget*>(timeout_label_), static_cast<QWidget*>(timeout_slider_)})
    layout->addWidget(widget);
  return panel;
}

QWidget* AlertSettingsTab::make_expert_panel() {
  auto* panel = new QWidget(this);
  auto* layout = new QVBoxLayout(panel);
  layout->addWidget(
      caption(QStringLiteral("Rule will evaluate messages from the following topic"), panel));
  topic_ = new QComboBox(panel);
  topic_->setObjectName(QStringLiteral("alert_topic"));
  topic_->setEditable(true);
  topic_->addItems(topic_suggestions());
  // Adding items to the box selects the first one; this leaves the topic empty until a rule is
  // shown.
  topic_->setCurrentIndex(-1);
  layout->addWidget(topic_);
  layout->addWidget(caption(QStringLiteral("Rule"), panel));
  rule_editor_ = new AlertCodeEditor(config::Highlighting::JSON, panel);
  rule_editor_->setObjectName(QStringLiteral("alert_rule_editor"));
  layout->addWidget(rule_editor_, 1);
  auto* per_pipeline_row = new QHBoxLayout;
  per_pipeline_ = new shell::ToggleSwitch(panel);
  per_pipeline_->setObjectName(QStringLiteral("alert_per_pipeline"));
  per_pipeline_row->addWidget(per_pipeline_);
  per_pipeline_row->addWidget(
      caption(QStringLiteral("All streams/cameras point to one area from different viewing angles"),
              panel),
      1);
  layout->addLayout(per_pipeline_row);
  layout->addWidget(caption(QStringLiteral("How to react to repeated events"), panel));
  expert_mode_selector_ = make_mode_selector(panel, false);
  expert_mode_selector_->setObjectName(QStringLiteral("alert_expert_mode"));
  layout->addWidget(expert_mode_selector_);
  auto* form = new QFormLayout;
  frequency_ = new QLineEdit(panel);
  frequency_->setObjectName(QStringLiteral("alert_frequency"));
  timeout_ = new QLineEdit(panel);
  timeout_->setObjectName(QStringLiteral("alert_timeout"));
  tags_ = new QLineEdit(panel);
  tags_->setObjectName(QStringLiteral("alert_tags"));
  form->addRow(QStringLiteral("How often to test the repeated event (s)"), frequency_);
  form->addRow(QStringLiteral("After what time to evaluate that the event is over (s)"), timeout_);
  form->addRow(QStringLiteral("User tags"), tags_);
  layout->addLayout(form);
  auto* file_row = new QHBoxLayout;
  // Created without a parent; it becomes the panel's child when file_row joins the panel's layout
  // below.
  auto* expert_icon = create_stylable_icon_widget(QString::fromLatin1(EXPERT_ICON));
  file_row->addWidget(expert_icon);
  file_row->addWidget(caption(QStringLiteral("Alert file name"), panel));
  file_name_ = new QLineEdit(panel);
  file_name_->setObjectName(QStringLiteral("alert_file_name"));
  // Read-only because the name identifies the rule's file; it is shown by select_alert() and not
  // gathered by fields().
  file_name_->setReadOnly(true);
  QFont small = file_name_->font();
  // Two points smaller than the normal font but at least 1, since Qt does not accept a point size
  // of zero or less.
  small.setPointSize(qMax(1, small.pointSize() - 2));
  file_name_->setFont(small);
  file_row->addWidget(file_name_, 1);
  layout->addLayout(file_row);
  return panel;
}

// Lets edits end in write_document(). The Qt signals chosen for writing are those of user actions:
// activated, clicked, editingFinished and sliderReleased do not fire when fill() sets a value.
// Signals such as currentIndexChanged or toggled would write the rule back while it is still being
// loaded.
void AlertSettingsTab::connect_writes() {
  auto write = [this] { write_document(); };
  connect(title_, &QLineEdit::editingFinished, this, write);
  connect(enabled_, &QAbstractButton::clicked, this, write);
  connect(category_, &QComboBox::activated, this, write);
  connect(topic_, &QComboBox::activated, this, write);
  connect(rule_editor_, &AlertCodeEditor::editing_finished, this, write);
  connect(per_pipeline_, &QAbstractButton::clicked, this, write);
  connect(basic_mode_selector_, &QComboBox::activated, this, write);
  connect(expert_mode_selector_, &QComboBox::activated, this, write);
  connect(frequency_, &QLineEdit::editingFinished, this, write);
  connect(timeout_, &QLineEdit::editingFinished, this, write);
  connect(tags_, &QLineEdit::editingFinished, this, write);
  connect(frequency_slider_, &QSlider::sliderReleased, this, write);
  connect(timeout_slider_, &QSlider::sliderReleased, this, write);
  // valueChanged fires all the time during a drag, so it only updates the labels; the write waits
  // for the release.
  connect(frequency_slider_, &QSlider::valueChanged, this, &AlertSettingsTab::update_slider_labels);
  connect(timeout_slider_, &QSlider::valueChanged, this, &AlertSettingsTab::update_slider_labels);
  connect(schedule_button_, &QPushButton::clicked, this, &AlertSettingsTab::edit_schedule);
  connect(rule_button_, &QPushButton::clicked, this, &AlertSettingsTab::edit_basic_rule);
  if (basic_choice_) {
    // Changing the mode only switches the panel and basic_mode_. The stored rule keeps its old
    // mode until the next write.
    connect(basic_choice_, &QRadioButton::clicked, this, [this] { show_panel(true); });
    connect(expert_choice_, &QRadioButton::clicked, this, [this] { show_panel(false); });
  }
}

void AlertSettingsTab::set_inputs_enabled(bool enabled) {
  for (QWidget* input : std::initializer_list<QWidget*>{
           title_, enabled_, category_, schedule_button_, rule_button_, basic_mode_selector_,
           frequency_slider_, timeout_slider_, topic_, rule_editor_, per_pipeline_,
           expert_mode_selector_, frequency_, timeout_, tags_, file_name_})
    input->setEnabled(enabled);
  if (test_button_) test_button_->setEnabled(enabled);
  if (basic_choice_) {
    // Basic mode is offered only for a rule stored in basic mode. An expert rule cannot be
    // switched back here, whereas a basic rule can be turned into an expert one.
    basic_choice_->setEnabled(enabled && basic_mode_);
    expert_choice_->setEnabled(enabled);
  }
}

// Loads a rule into the form. Returns false when its document cannot be read; the form is then
// disabled with the reason above it.
bool AlertSettingsTab::select_alert(const QString& name) {
  // Emptied first and set again only after fill(), because write_document() does nothing without
  // it. A widget signal in between, for instance from a field losing focus, thus cannot write half
  // of one rule under the name of another.
  current_name_.clear();
  // Set even if the read fails, so that a later announcement for this file makes
  // on_manager_announced() try again.
  shown_name_ = name;
  file_name_->clear();
  QString error;
  const auto document = store_.read(name, &error);
  if (!document) {
    error_->setText(QStringLiteral("The rule file %1.json cannot be read: %2")
                        .arg(manager_->get_configuration_alert_fullname(name), error));
    error_->show();
    set_inputs_enabled(false);
    return false;
  }
  error_->hide();
  // Has to come before set_inputs_enabled(), which uses basic_mode_ to decide whether the basic
  // button may be enabled.
  basic_mode_ = document->gui_basic_mode();
  set_inputs_enabled(true);
  fill(*document);
  current_name_ = name;
  file_name_->setText(name);
  return true;
}

// Puts the document into the widgets of both panels, whichever is shown, and keeps in members what
// has no input of its own: the builder's data, the schedule and the message types.
void AlertSettingsTab::fill(const AlertRuleDocument& document) {
  const AlertRuleFields fields = document.fields();
  topic_->setEditText(fields.topic);
  // Lifts the lock that set_rule_placeholder() may have left on the editor.
  rule_editor_->setReadOnly(false);
  rule_editor_->show_text(JsonlogicFormatter::format(fields.rule));
  // A type_spec that is missing or not a string falls back to ALERT_TYPE_DEFAULT.
  fill_category(document.value(QStringLiteral("type_spec")).toString(ALERT_TYPE_DEFAULT));
  QStringList frequency_texts;
  for (int seconds : fields.frequency) frequency_texts << QString::number(seconds);
  frequency_->setText(frequency_texts.join(QStringLiteral(", ")));
  // The slider can show only one interval, so it takes the first: the list 300, 900 puts it at 5
  // minutes, while the expert field shows "300, 900".
  const int first = fields.frequency.isEmpty() ? ALERT_DEFAULT_FREQUENCY : fields.frequency.first();
  frequency_slider_->setValue(first / 60);
  timeout_->setText(QString::number(fields.timeout));
  // The slider limits the value to its range of 10 to 1800, whereas the expert field above shows
  // the stored number as it is.
  timeout_slider_->setValue(fields.timeout);
  tags_->setText(QString::fromUtf8(QJsonDocument(fields.user_tags).toJson(QJsonDocument::Compact)));
  per_pipeline_->setChecked(fields.per_pipeline);
  title_->setText(fields.title);
  enabled_->setChecked(fields.enabled);
  // One lookup gives the mode for both selectors, the timing widgets and the signal, so they agree
  // on it.
  const int mode = static_cast<int>(alert_event_mode(fields.event_mode).mode);
  basic_mode_selector_->setCurrentIndex(basic_mode_selector_->findData(mode));
  expert_mode_selector_->setCurrentIndex(expert_mode_selector_->findData(mode));
  basic_data_ = fields.gui_basic_mode_data;
  schedule_ = fields.schedule;
  // Not shown in this form; kept so that fields() can return a complete rule.
  message_types_[0] = fields.beg_type;
  message_types_[1] = fields.con_type;
  message_types_[2] = fields.end_type;
  // The text comes from the builder's saved data, one condition text per line. A rule without such
  // data gets an empty button.
  rule_button_->setText(
      basic_data_
          ? basic_data_->value(QLatin1String("widget_text")).toVariant().toStringList().join('\n')
          : QString());
  schedule_button_->setText(ScheduleWidget::summary(schedule_));
  // Needed besides valueChanged, which stays silent when the value does not change: the slider
  // starts at 1, so a first rule with 60 seconds would leave the label without its number.
  update_slider_labels();
  show_timing(mode);
  Q_EMIT event_mode_shown(mode);
  show_panel(basic_mode_);
  if (basic_choice_) {
    // setChecked() does not emit clicked, so marking the button does not run show_panel() a second
    // time.
    basic_choice_->setEnabled(basic_mode_);
    (basic_mode_ ? basic_choice_ : expert_choice_)->setChecked(true);
  }
}

// Selects the category by its key and adds a temporary entry for an unknown one. An empty key
// counts as the default category.
void AlertSettingsTab::fill_category(const QString& key) {
  // Temporary entries of earlier rules sit behind the known ones. Each removal moves the rest up,
  // so the loop removes at the same index until only the known entries remain.
  const int known = alert_types().size();
  while (category_->count() > known) category_->removeItem(known);
  const QString shown = key.isEmpty() ? QString::fromLatin1(ALERT_TYPE_DEFAULT) : key;
  // A category this console does not know stays as stored, so a rewrite
  // keeps what a newer device or console put there.
  if (!is_alert_type(shown))
    category_->addItem(get_stylable_icon(QString::fromLatin1(alert_category(shown).icon)), shown,
                       shown);
  category_->setCurrentIndex(category_->findData(shown));
}

// Page and flag change together, because fields() goes by basic_mode_ when it chooses which
// panel's mode, frequency and timeout to store.
void AlertSettingsTab::show_panel(bool basic) {
  basic_mode_ = basic;
  panels_->setCurrentIndex(basic ? 0 : 1);
}

// Hides the sliders that the mode does not use. Only the basic panel is affected; the expert
// fields for frequency and timeout stay visible in every mode.
void AlertSettingsTab::show_timing(int mode) {
  const AlertEventModeInfo& info = alert_event_mode(mode);
  frequency_label_->setVisible(info.frequency);
  frequency_slider_->setVisible(info.frequency);
  timeout_label_->setVisible(info.timeout);
  timeout_slider_->setVisible(info.timeout);
}

void AlertSettingsTab::update_slider_labels() {
  frequency_label_->setText(
      QStringLiteral("Notification on event, every: %1 minutes").arg(frequency_slider_->value()));
  timeout_label_->setText(QStringLiteral("Evaluate that the event is over, after: %1 seconds")
                              .arg(timeout_slider_->value()));
}

// Leaves the tab without a rule. The widgets keep their last contents but are disabled, and with
// both names empty neither writes nor announcements have an effect.
void AlertSettingsTab::clear() {
  current_name_.clear();
  shown_name_.clear();
  error_->hide();
  set_inputs_enabled(false);
}

void AlertSettingsTab::set_rule_placeholder() {
  // With a rule loaded this does nothing, so its text cannot be replaced by the placeholder.
  if (!current_name_.isEmpty()) return;
  rule_editor_->show_text(QStringLiteral("{\n}"));
  rule_editor_->setReadOnly(true);
}

QString AlertSettingsTab::error_text() const {
  // isHidden() reflects only the label's own hide() and show(). isVisible() would also be false
  // while the tab itself is not on screen, and the error would be lost.
  return error_->isHidden() ? QString() : error_->text();
}

// Builds the complete rule from the form without changing anything. The first text that cannot be
// used ends it with no value and the reason in *error, which must not be null.
std::optional<AlertRuleFields> AlertSettingsTab::fields(QString* error) const {
  AlertRuleFields fields;
  fields.topic = topic_->currentText();
  const QString rule_text = rule_editor_->text();
  // A blank editor is not an error; the rule then keeps the default of AlertRuleFields.
  if (!rule_text.trimmed().isEmpty()) {
    QString parse_error;
    const auto rule = parse_json(rule_text, &parse_error);
    if (!rule) {
      *error = QStringLiteral("The rule is not JSON: ") + parse_error;
      return std::nullopt;
    }
    fields.rule = *rule;
  }
  fields.type_spec = category_->currentData().toString();
  fields.title = title_->text();
  fields.per_pipeline = per_pipeline_->isChecked();
  if (basic_mode_) {
    fields.event_mode = basic_mode_selector_->currentData().toInt();
    // Basic mode stores a single interval in seconds: the slider at 5 gives a list with just 300.
    fields.frequency = {frequency_slider_->value() * 60};
    fields.timeout = timeout_slider_->value();
  } else {
    fields.event_mode = expert_mode_selector_->currentData().toInt();
    for (const QString& piece : frequency_->text().split(QLatin1Char(','))) {
      // Empty pieces are skipped, so "60, 300," gives 60 and 300, and a blank field gives an empty
      // list. A piece such as "5m" refuses the whole form.
      if (piece.trimmed().isEmpty()) continue;
      const auto seconds = whole_number(piece);
      if (!seconds) {
        *error = QStringLiteral("The frequency \"%1\" is not a whole number").arg(piece.trimmed());
        return std::nullopt;
      }
      fields.frequency << *seconds;
    }
    const QString timeout_text = timeout_->text().trimmed();
    // A blank timeout stands for 1 second; other text has to be a whole number.
    const auto timeout =
        timeout_text.isEmpty() ? std::optional<int>(1) : whole_number(timeout_text);
    if (!timeout) {
      *error = QStringLiteral("The timeout \"%1\" is not a whole number").arg(timeout_text);
      return std::nullopt;
    }
    fields.timeout = *timeout;
  }
  QString tags_error;
  // Unlike rule, frequency and timeout, unusable tags do not stop the write. Blank text, broken
  // JSON and an array such as [1] only cause a warning in the log, and the tags keep their
  // default.
  const auto tags = parse_json(tags_->text(), &tags_error);
  if (tags && tags->isObject()) {
    fields.user_tags = tags->toObject();
  } else {
    qCWarning(LOG_RULES).noquote()
        << "User tags of" << current_name_
        << "written as {}:" << (tags ? QStringLiteral("not an object") : tags_error);
  }
  fields.enabled = enabled_->isChecked();
  fields.gui_basic_mode = basic_mode_;
  fields.gui_basic_mode_data = basic_data_;
  fields.schedule = schedule_;
  fields.beg_type = message_types_[0];
  fields.con_type = message_types_[1];
  fields.end_type = message_types_[2];
  return fields;
}

// Stores the form as the current rule. Returns false without touching the stored rule when none is
// loaded or when an input is refused, in which case the user sees the reason.
bool AlertSettingsTab::write_document() {
  if (current_name_.isEmpty()) return false;
  QString error;
  auto form = fields(&error);
  if (!form) {
    options_.dialogs.refuse(this, error);
    return false;
  }
  // The message types belong to the template tabs: take the stored ones.
  if (const auto stored = store_.read(current_name_)) {
    // If the stored rule cannot be read, the values remembered by the last fill() are written
    // instead.
    form->beg_type = stored->message_type(TemplateKind::BEGIN);
    form->con_type = stored->message_type(TemplateKind::CONTINUE);
    form->end_type = stored->message_type(TemplateKind::END);
  }
  // Passing this as origin makes on_manager_announced() skip the change; otherwise each edit would
  // reload the form under the user's hands.
  store_.write(current_name_, AlertRuleDocument::from_fields(*form), this);
  // The user may have picked another mode, so the sliders and the listeners of event_mode_shown()
  // follow only after the write has gone through.
  show_timing(form->event_mode);
  Q_EMIT event_mode_shown(form->event_mode);
  return true;
}

// Runs the condition editor on the rule's saved builder data. Members and widgets are changed only
// after the dialog was accepted, so cancelling leaves the rule as it was.
void AlertSettingsTab::edit_basic_rule() {
  if (current_name_.isEmpty() || !options_.basic_builder) return;
  AlertConditionEditor editor(options_.basic_builder(nullptr, manager_), options_.dialogs, this);
  // A rule without builder data opens with the builder as the factory made it.
  if (basic_data_) editor.builder()->deserialize(*basic_data_);
  if (options_.dialogs.run(&editor) != QDialog::Accepted) return;
  BasicRuleBuilder* builder = editor.builder();
  basic_data_ = builder->serialize();
  rule_button_->setText(builder->text().join(QLatin1Char('\n')));
  // Rule and topic go into the expert panel's widgets even in basic mode, because fields() reads
  // them from there in both modes.
  rule_editor_->show_text(JsonlogicFormatter::format(builder->rule()));
  topic_->setEditText(builder->topic());
  // Setting the widgets from code emits none of the signals that lead to a write, so it is called
  // directly.
  write_document();
}

void AlertSettingsTab::edit_schedule() {
  if (current_name_.isEmpty()) return;
  ScheduleWidget dialog(this);
  // The dialog starts from the form's current schedule, and its result is taken over only on
  // acceptance.
  dialog.set_schedule(schedule_);
  if (options_.dialogs.run(&dialog) != QDialog::Accepted) return;
  schedule_ = dialog.schedule();
  schedule_button_->setText(ScheduleWidget::summary(schedule_));
  write_document();
}

// Reloads the shown rule when someone else changed it. This goes through select_alert(), so input
// that has not been written yet is replaced by the stored values.
void AlertSettingsTab::on_manager_announced(const QString& path, QObject* origin) {
  if (shown_name_.isEmpty() || origin == this) return;
  // Other rules and other configuration files are announced through the same signals; only the
  // file of the shown rule matters.
  if (path != manager_->get_configuration_alert_fullname(shown_name_) + ".json") return;
  select_alert(shown_name_);
}

}  // namespace corvexa::eventbus
