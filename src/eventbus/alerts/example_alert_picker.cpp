/*
 * Lists the sub-folders of one folder as groups and the JSON files of the chosen group as
 * examples. Choosing an example fills the topic field, formats the rule into a read-only editor
 * and loads the templates from files beside the JSON file. The topic and rule are later read back
 * from the widgets, the templates from memory.
 */
#include "eventbus/alerts/example_alert_picker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "eventbus/alerts/alert_code_editor.h"
#include "eventbus/alerts/jsonlogic_formatter.h"
#include "eventbus/eventbus_logging.h"
#include "widgets/stylable.h"

namespace corvexa::eventbus {
namespace {

constexpr int PATH_ROLE = Qt::UserRole;

// An unreadable file is logged and gives {}; content that is not a JSON object also gives {}, but
// without a log line.
QJsonObject read_object(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    qCWarning(LOG_RULES).noquote() << "Cannot read example" << path << file.errorString();
    return {};
  }
  return QJsonDocument::fromJson(file.readAll()).object();
}

// A file that cannot be opened counts as an empty template.
QString read_text(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

ExampleAlertPicker::ExampleAlertPicker(const QString& folder, QWidget* parent)
    : QWidget(parent), folder_(folder) {
  auto* layout = new QHBoxLayout(this);
  groups_ = new QListWidget(this);
  QStringList names = QDir(folder_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& name : names)
    groups_->addItem(new QListWidgetItem(
        get_stylable_icon(QStringLiteral("hub_FILL0_wght300_GRAD0_opsz48.svg")), name));
  connect(groups_, &QListWidget::currentTextChanged, this, &ExampleAlertPicker::show_group);
  layout->addWidget(groups_, 1);
  auto* right = new QVBoxLayout;
  examples_ = new QListWidget(this);
  examples_->setMaximumHeight(300);
  // The item is null when no row is current, for example after clear(), and becomes an empty path.
  connect(examples_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    show_example(item ? item->data(PATH_ROLE).toString() : QString());
  });
  right->addWidget(examples_);
  right->addWidget(new QLabel(QStringLiteral("MQTT topic"), this));
  topic_ = new QLineEdit(this);
  right->addWidget(topic_);
  right->addWidget(new QLabel(QStringLiteral("Rule"), this));
  rule_ = new AlertCodeEditor(config::Highlighting::JSON, this);
  rule_->setReadOnly(true);
  right->addWidget(rule_, 1);
  layout->addLayout(right, 2);
}

// Each file is parsed here just for its title; the path kept in the item lets show_example() find
// the file whatever the row says.
void ExampleAlertPicker::show_group(const QString& group) {
  examples_->clear();
  const QDir dir(QDir(folder_).filePath(group));
  for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
    const QString path = dir.filePath(name);
    const QString title = read_object(path).value(QLatin1String("gui_desc")).toString();
    auto* item = new QListWidgetItem(title.isEmpty() ? name : title, examples_);
    item->setData(PATH_ROLE, path);
  }
}

void ExampleAlertPicker::show_example(const QString& path) {
  for (QString& text : templates_) text.clear();
  if (path.isEmpty()) return;
  const QJsonObject example = read_object(path);
  topic_->setText(example.value(QLatin1String("topic")).toString());
  rule_->show_text(JsonlogicFormatter::format(example.value(QLatin1String("rule"))));
  // For "group/door.json" the base is "group/door", so indexes 0 to 2 read door.beg, door.con and
  // door.end. completeBaseName() cuts only the last suffix: "door.v2.json" gives "door.v2".
  const QString base =
      QFileInfo(path).path() + QLatin1Char('/') + QFileInfo(path).completeBaseName();
  const char* const suffixes[] = {".beg", ".con", ".end"};
  for (int i = 0; i < 3; ++i) templates_[i] = read_text(base + QLatin1String(suffixes[i]));
}

QString ExampleAlertPicker::topic() const { return topic_->text(); }

// Parses the editor's text, so an empty editor or a rule that is an array gives {}.
QJsonValue ExampleAlertPicker::rule() const {
  const QJsonDocument document = QJsonDocument::fromJson(rule_->text().toUtf8());
  return document.isObject() ? QJsonValue(document.object()) : QJsonValue(QJsonObject{});
}

}  // namespace corvexa::eventbus
