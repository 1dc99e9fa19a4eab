/*
 * Lets the user pick, edit, save and delete sample messages and run the selected rule against the
 * text in the editor. Samples come from a shipped folder and a user folder; only those in the user
 * folder can be deleted, and new ones are saved there. After a save or delete the list is read
 * again from disk, which also reloads the editor. A run takes the editor's text as it stands,
 * saved or not, gathers the rule and its templates from the configuration, and passes them to
 * AlertTestRun. select_alert enables the run button and clear disables it.
 */
#include "eventbus/alerts/alert_tester_tab.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTextEdit>
#include <QVBoxLayout>

#include "config/configuration_manager.h"
#include "config/text_config_notifable.h"
#include "eventbus/alerts/alert_code_editor.h"
#include "eventbus/alerts/alert_test_run.h"
#include "eventbus/eventbus_logging.h"

namespace corvexa::eventbus {
namespace {

// A missing folder gives a warning in the log and an empty list, so the other folder's samples
// still load. NoSort leaves the names in whatever order the file system returns them.
QStringList json_files(const QString& folder) {
  QDir dir(folder);
  if (!dir.exists()) {
    qCWarning(LOG_RULES).noquote() << "No test data folder" << folder;
    return {};
  }
  QStringList paths;
  for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::NoSort))
    paths << dir.filePath(name);
  return paths;
}

}  // namespace

AlertTesterTab::AlertTesterTab(config::ConfigurationManager* manager,
                               const AlertsManagementOptions& options, QWidget* parent)
    : QWidget(parent), manager_(manager), options_(options), store_(manager) {
  setMinimumWidth(320);
  // The user folder is created up front so that the listing at the end of the constructor and
  // later saves find it.
  QDir().mkpath(options_.user_test_data_folder);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("<b>Test alert</b>"), this));
  layout->addWidget(new QLabel(QStringLiteral("Selected alert name"), this));
  title_ = new QLineEdit(this);
  title_->setEnabled(false);
  layout->addWidget(title_);
  samples_ = new QComboBox(this);
  // activated is not emitted for changes made by code, which is why refresh_samples calls
  // show_sample itself after setting the index.
  connect(samples_, &QComboBox::activated, this, &AlertTesterTab::show_sample);
  layout->addWidget(samples_);
  editor_ = new AlertCodeEditor(config::Highlighting::JSON, this);
  layout->addWidget(editor_, 1);
  auto* buttons = new QHBoxLayout;
  delete_button_ = new QPushButton(QStringLiteral("Delete this test data"), this);
  auto* save_button = new QPushButton(QStringLiteral("Save as new test data"), this);
  run_button_ = new QPushButton(QStringLiteral("RUN"), this);
  run_button_->setEnabled(false);
  connect(delete_button_, &QPushButton::clicked, this, &AlertTesterTab::delete_sample);
  connect(save_button, &QPushButton::clicked, this, &AlertTesterTab::save_as_new);
  connect(run_button_, &QPushButton::clicked, this, &AlertTesterTab::run);
  for (QPushButton* button : {delete_button_, save_button, run_button_}) buttons->addWidget(button);
  layout->addLayout(buttons);
  auto* outputs = new QFormLayout;
  rule_output_ = new QLineEdit(this);
  rule_output_->setReadOnly(true);
  outputs->addRow(QStringLiteral("Result of rule test"), rule_output_);
  const char* const labels[] = {"Result of Begin event message template",
                                "Result of Continue event message template",
                                "Result of End event message template"};
  for (int i = 0; i < 3; ++i) {
    template_outputs_[i] = new QTextEdit(this);
    template_outputs_[i]->setReadOnly(true);
    outputs->addRow(QString::fromLatin1(labels[i]), template_outputs_[i]);
  }
  layout->addLayout(outputs);
  connect(manager_, &config::ConfigurationManager::configuration_file_deleted, this,
          [this](const QString& path) {
            if (!current_name_.isEmpty() &&
                path == manager_->get_configuration_alert_fullname(current_name_) + ".json")
              clear();
          });
  // This must stay last: it fills the selector, the editor and the delete button's state, so those
  // widgets have to exist already.
  refresh_samples();
}

QString AlertTesterTab::shipped_folder() const {
  return QDir(options_.samples_folder).filePath(QStringLiteral("test_data"));
}

// Compares the file's own folder with the user folder, both as absolute paths. With /data/tests as
// user folder, /data/tests/a.json matches, but /data/tests/old/a.json does not.
bool AlertTesterTab::is_user_sample(const QString& path) const {
  return QFileInfo(path).absolutePath() == QDir(options_.user_test_data_folder).absolutePath();
}

void AlertTesterTab::refresh_samples(const QString& select_path) {
  samples_->clear();
  for (const QString& path :
       json_files(shipped_folder()) + json_files(options_.user_test_data_folder))
    samples_->addItem(QFileInfo(path).fileName(), path);
  // A path that is not in the list gives -1, which qMax turns into the first entry. The match is
  // by exact text, so select_path must be built as json_files builds it, with filePath on the same
  // folder. With both folders empty, entry 0 has no path, and show_sample then only disables the
  // delete button.
  const int index = select_path.isEmpty() ? 0 : qMax(0, samples_->findData(select_path));
  samples_->setCurrentIndex(index);
  show_sample(index);
}

void AlertTesterTab::show_sample(int index) {
  const QString path = samples_->itemData(index).toString();
  // The button is set before the file is read, so a user sample that cannot be opened or parsed
  // can still be deleted.
  delete_button_->setEnabled(!path.isEmpty() && is_user_sample(path));
  if (path.isEmpty()) return;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    options_.dialogs.refuse(this,
                            QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return;
  }
  QJsonParseError error;
  const QJsonDocument sample = QJsonDocument::fromJson(file.readAll(), &error);
  if (error.error != QJsonParseError::NoError) {
    options_.dialogs.refuse(this,
                            QStringLiteral("%1 is not JSON: %2").arg(path, error.errorString()));
    return;
  }
  editor_->show_text(
      QString::fromUtf8(sample.toJson(QJsonDocument::Indented)).replace("    ", "  "));
}

void AlertTesterTab::set_sample_text(const QString& text) { editor_->show_text(text); }

void AlertTesterTab::save_as_new() {
  const auto name = options_.dialogs.ask_text(
      this, QStringLiteral("New test data"),
      QStringLiteral("Enter a name for the test data (without .json suffix)"));
  // A missing answer and a blank name both end the save without a message.
  if (!name || name->trimmed().isEmpty()) return;
  QJsonParseError error;
  const QJsonDocument sample = QJsonDocument::fromJson(editor_->text().toUtf8(), &error);
  // The text is checked before the file name is looked at, so the overwrite question is asked only
  // for data that can be saved. Only the syntax matters here: an array can be saved, although a
  // run later refuses it.
  if (error.error != QJsonParseError::NoError) {
    options_.dialogs.refuse(this,
                            QStringLiteral("The test data is not JSON: ") + error.errorString());
    return;
  }
  const QString path = QDir(options_.user_test_data_folder).filePath(name->trimmed() + ".json");
  if (QFile::exists(path) &&
      !options_.dialogs.confirm(
          this, QStringLiteral("Overwrite confirmation"),
          QStringLiteral("Do you want to overwrite existing test data?\n") + *name))
    return;
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
  // short write leaves an existing sample as it was. The conditions must keep this order: open,
  // write, commit.
  QSaveFile file(path);
  const QByteArray content = sample.toJson(QJsonDocument::Compact);
  if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
    options_.dialogs.refuse(this,
                            QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    return;
  }
  // Selecting the new path makes the editor reload the sample from disk, in its indented form.
  refresh_samples(path);
}

void AlertTesterTab::delete_sample() {
  const QString path = samples_->currentData().toString();
  if (path.isEmpty()) return;
  // The check is repeated here so that deletion does not depend on the button's enabled state
  // alone.
  if (!is_user_sample(path)) {
    options_.dialogs.refuse(this, QStringLiteral("This data cannot be deleted"));
    return;
  }
  if (!options_.dialogs.confirm(
          this, QStringLiteral("Delete confirmation"),
          QStringLiteral("Do you want to delete test data?\n") + QFileInfo(path).fileName()))
    return;
  // A failed removal is only logged; the list is then read from disk again, so the file stays
  // visible in it.
  if (!QFile::remove(path)) qCWarning(LOG_RULES).noquote() << "Cannot delete test data" << path;
  refresh_samples();
}

void AlertTesterTab::select_alert(const QString& name) {
  current_name_ = name;
  const auto document = store_.read(name);
  title_->setText(document ? document->title() : QString());
  // The button is enabled even when the document cannot be read; the run then reports why.
  run_button_->setEnabled(true);
}

void AlertTesterTab::clear() {
  current_name_.clear();
  title_->clear();
  run_button_->setEnabled(false);
}

void AlertTesterTab::run() {
  // Old results are cleared before anything can stop the run, so a refused run never leaves the
  // previous outputs on screen.
  rule_output_->clear();
  for (QTextEdit* output : template_outputs_) output->clear();
  if (current_name_.isEmpty()) return;
  AlertTestInput input;
  input.sample_text = editor_->text();
  auto* rule = manager_->get_text_configuration(
      manager_->get_configuration_alert_fullname(current_name_) + ".json");
  // Without a cached configuration the rule text is empty bytes, and judging them is left to the
  // rule parser in AlertTestRun.
  input.rule_text = rule ? rule->data().toUtf8() : QByteArray();
  // The enum's value serves as the array index; template_output uses the same cast to find the
  // matching field.
  for (TemplateKind kind : template_kinds())
    input.templates[static_cast<int>(kind)] = store_.template_text(current_name_, kind);
  input.local_now = options_.now();
  const AlertTestResult result = AlertTestRun::run(input);
  if (!result.error.isEmpty()) {
    options_.dialogs.refuse(this, result.error);
    return;
  }
  rule_output_->setText(result.rule_output);
  // HTML would fold line breaks and repeated spaces into one space; pre-wrap keeps the template's
  // own layout.
  for (int i = 0; i < 3; ++i)
    template_outputs_[i]->setHtml(QStringLiteral("<div style=\"white-space: pre-wrap\">%1</div>")
                                      .arg(result.template_outputs[i]));
}

QString AlertTesterTab::rule_output() const { return rule_output_->text(); }

QString AlertTesterTab::template_output(TemplateKind kind) const {
  // Returns the text as displayed, without markup and with entities decoded: an escaped &lt; reads
  // as <.
  return template_outputs_[static_cast<int>(kind)]->toPlainText();
}

}  // namespace corvexa::eventbus
