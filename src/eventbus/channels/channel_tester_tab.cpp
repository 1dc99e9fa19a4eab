/*
 * Builds the tester page and moves a run between the event loop and a pool thread. refill copies
 * the selected channel's name and a default message out of the cached channel file on selection,
 * on reload and when that section changes. run takes a snapshot of the section, the edited message
 * and the settings and hands it to a worker. Output lines return as queued calls on the
 * application object, and the worker's finished signal leads to finish_run, which undoes what run
 * did to the button and the cursor.
 */
#include "eventbus/channels/channel_tester_tab.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>

#include "config/configuration_manager.h"
#include "config/scintilla_headers.h"
#include "config/status_messages_view.h"
#include "config/template_lexer.h"
#include "core/worker.h"
#include "eventbus/channels/channel_test_run.h"
#include "eventbus/channels/channel_types.h"

namespace corvexa::eventbus {
namespace {

constexpr int MESSAGE_LINES = 3;

QString test_message_for(const QString& name) {
  return QStringLiteral("This is a message for testing the notification channel \"%1\"").arg(name);
}

}  // namespace

ChannelTesterTab::ChannelTesterTab(config::ConfigurationManager* manager, SettingsSource settings,
                                   QWidget* parent)
    : QWidget(parent),
      manager_(manager),
      settings_(std::move(settings)),
      run_(new QPushButton(tr("RUN"), this)),
      name_(new QLineEdit(this)),
      message_(new QsciScintilla(this)),
      output_(new QPlainTextEdit(this)) {
  run_->setObjectName(QStringLiteral("test_button"));
  name_->setReadOnly(true);
  message_->setLexer(new config::TemplateLexer(message_));
  // Three message lines plus one more line height: at 16 pixels a line the editor is 64 pixels
  // high.
  message_->setFixedHeight(message_->textHeight(0) * (MESSAGE_LINES + 1));
  output_->setReadOnly(true);

  auto* title = new QLabel(tr("Test channel"), this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  auto* header = new QHBoxLayout;
  header->addWidget(title, 1);
  header->addWidget(run_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("Notifications tester"), this));
  layout->addLayout(header);
  layout->addWidget(name_);
  layout->addWidget(new QLabel(tr("Test message"), this));
  layout->addWidget(message_);
  layout->addWidget(new QLabel(tr("Test output"), this));
  layout->addWidget(output_, 1);

  connect(run_, &QPushButton::clicked, this, &ChannelTesterTab::run);
  connect(manager_, &config::ConfigurationManager::configuration_changed, this,
          &ChannelTesterTab::on_configuration_changed);
  connect(manager_, &config::ConfigurationManager::configuration_file_loaded, this,
          [this](const QString& name) {
            if (name == manager_->get_configuration_notif_channels()) refill();
          });
}

// Clears the output here and not in refill, so a later edit of the same channel keeps the last
// run's lines on show.
void ChannelTesterTab::select_channel_config(const QString& section) {
  section_ = section;
  output_->clear();
  refill();
}

// Sets the message as well as the name, so text typed into the message lasts only until the next
// refill.
void ChannelTesterTab::refill() {
  config::RawConfigParserNotifable* doc =
      manager_->get_configuration(manager_->get_configuration_notif_channels());
  if (section_.isEmpty() || !doc || !doc->has_section(section_)) {
    name_->clear();
    message_->clear();
    return;
  }
  const QString name = doc->get(section_, CHANNEL_NAME_KEY, QString());
  name_->setText(name);
  message_->setText(test_message_for(name));
}

void ChannelTesterTab::on_configuration_changed(const QString& name, const QString& section,
                                                QObject* origin) {
  if (origin == this || name != manager_->get_configuration_notif_channels()) return;
  if (!section_.isEmpty() && section == section_) refill();
}

void ChannelTesterTab::run() {
  // run is public, so the disabled button alone would not stop a second call.
  if (running_) return;
  running_ = true;
  run_->setEnabled(false);
  output_->clear();
  QApplication::setOverrideCursor(Qt::WaitCursor);

  ChannelTestRequest request;
  config::RawConfigParserNotifable* doc =
      manager_->get_configuration(manager_->get_configuration_notif_channels());
  // If the section is gone, request.section stays unset; the run still starts and reports that no
  // channel is selected.
  if (!section_.isEmpty() && doc && doc->has_section(section_)) {
    request.section = section_;
    request.items = doc->items(section_);
    request.title = doc->get(section_, CHANNEL_NAME_KEY, QString());
  }
  request.message = message_->text();
  const notify::NotifySettings settings = settings_();

  const QPointer<ChannelTesterTab> self(this);
  // The target is qApp and not the tab, which may be destroyed during the run; `self` is tested on
  // the event-loop thread, just before it is used.
  const OutputWriter write = [self](const QString& text) {
    QMetaObject::invokeMethod(
        qApp,
        [self, text] {
          if (self) self->append_line(text);
        },
        Qt::QueuedConnection);
  };
  Worker* job =
      make_worker(QStringLiteral("notification channel test"),
                  [request, settings, write] { run_channel_test(request, settings, write); });
  // Connected before the start, since a quick job could otherwise finish unheard and leave
  // running_ set.
  connect(job->signals(), &WorkerSignals::finished, this, &ChannelTesterTab::finish_run);
  QThreadPool::globalInstance()->start(job);
}

void ChannelTesterTab::append_line(const QString& text) {
  output_->appendPlainText(config::journal_line(text));
}

void ChannelTesterTab::finish_run() {
  // Override cursors stack, so this must match the single setOverrideCursor in run.
  QApplication::restoreOverrideCursor();
  run_->setEnabled(true);
  // Reset before run_finished, so a slot on that signal can start another run.
  running_ = false;
  Q_EMIT run_finished();
}

}  // namespace corvexa::eventbus
