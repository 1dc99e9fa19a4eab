/*
 * Shows the device's log files in a combo box and the chosen file's last lines in a read-only
 * editor. Construction asks for the list at once, and on_logfiles fills the combo box when the
 * answer comes; a file's text is requested only through reload_log, which the button triggers, and
 * arrives in on_logfile. Both requests are asynchronous and do nothing without a communicator.
 */
#include "config/logfile_viewer_widget.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "api/api_async_comunicator.h"
#include "config/config_text_editor.h"

namespace corvexa::config {

const QStringList LogfileViewerWidget::LINE_COUNTS{"10", "20", "50", "100", "200", ALL};

LogfileViewerWidget::LogfileViewerWidget(const QJsonObject& config, const QStringList& log_prefixes,
                                         QWidget* parent, api::ApiAsyncComunicator* api)
    : QWidget(parent),
      config_(config),
      log_prefixes_(log_prefixes),
      api_(api),
      logfiles_list_(new QComboBox(this)),
      lines_list_(new QComboBox(this)),
      reload_button_(new QPushButton(tr("Reload"), this)),
      editor_(new ConfigTextEditor(this)) {
  auto* top = new QHBoxLayout;
  top->addWidget(logfiles_list_, 1);
  top->addWidget(new QLabel(tr("Number of last lines to load"), this));
  top->addWidget(lines_list_);
  top->addWidget(reload_button_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(editor_, 1);

  logfiles_list_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  lines_list_->addItems(LINE_COUNTS);
  editor_->setReadOnly(true);
  editor_->set_highlighting(Highlighting::LOG);
  connect(reload_button_, &QPushButton::clicked, this, &LogfileViewerWidget::reload_log);
  reload_logpaths();
}

void LogfileViewerWidget::reload_logpaths() {
  if (!api_) return;
  // The answer may come after the widget was deleted; the QPointer is null by then and the answer
  // is dropped.
  QPointer<LogfileViewerWidget> self(this);
  api_->get_ai_logfiles(
      [self](std::optional<api::RecordItems> answer) {
        if (self) self->on_logfiles(answer);
      },
      config_);
}

QStringList LogfileViewerWidget::matching_paths(const QJsonObject& folders) const {
  QStringList paths;
  for (auto it = folders.constBegin(); it != folders.constEnd(); ++it) {
    const QString& folder = it.key();
    // A prefix is matched as text: "deepstream/p1" takes "deepstream/p10" too.
    const qsizetype matches =
        log_prefixes_.isEmpty()
            ? 1
            : std::count_if(log_prefixes_.cbegin(), log_prefixes_.cend(),
                            [&folder](const QString& prefix) { return folder.startsWith(prefix); });
    // A folder's files are listed once per matching prefix: with the prefixes "a" and "a/b", the
    // files of "a/b" appear twice.
    for (qsizetype i = 0; i < matches; ++i) {
      for (const QJsonValue& file : it.value().toArray())
        paths << folder + QLatin1Char('/') + file.toString();
    }
  }
  return paths;
}

void LogfileViewerWidget::on_logfiles(const std::optional<api::RecordItems>& answer) {
  // A refused request was reported by the request layer; the list stays.
  if (!answer) return;
  // Filling an emptied combo box selects its first entry, so an earlier choice is not kept.
  logfiles_list_->clear();
  logfiles_list_->addItems(matching_paths(answer->items.toObject()));
}

std::optional<int> LogfileViewerWidget::chosen_line_count() const {
  // ALL is not a number, so the conversion fails and the request goes out without a line count.
  bool ok = false;
  const int count = lines_list_->currentText().toInt(&ok);
  return ok ? std::optional<int>(count) : std::nullopt;
}

void LogfileViewerWidget::reload_log() {
  // Emptied before any check, so the previous file's text does not stay under a new choice when no
  // path is chosen or the request is refused.
  editor_->clear();
  const QString path = logfiles_list_->currentText();
  if (path.isEmpty() || !api_) return;
  QPointer<LogfileViewerWidget> self(this);
  api_->get_ai_logfile(
      [self](std::optional<api::RecordItems> answer) {
        if (self) self->on_logfile(answer);
      },
      config_, path, chosen_line_count());
}

void LogfileViewerWidget::on_logfile(const std::optional<api::RecordItems>& answer) {
  if (!answer) return;
  QStringList lines;
  for (const QJsonValue& line : answer->items.toArray()) lines << line.toString();
  if (lines.isEmpty()) return;
  editor_->show_text(lines.join(QLatin1Char('\n')));
}

}  // namespace corvexa::config
