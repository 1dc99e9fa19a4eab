/*
 * Puts a browser view into a main-area window and runs it from creation to teardown.
 * get_main_area_widget() builds view, profile, interceptor and page, wires their signals, then
 * asks the subclass for an address and either loads it shortly afterwards or shows a message page.
 * Load signals drive the window's own progress bar and the program's busy bar, with busy_started_
 * recording whether this window still owes the latter a stop. Downloads go from a path question
 * through acceptance to one final report. stop() and the destructor both end in dispose().
 */
#include "online/abstract_web_window.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPalette>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include "shell/shell_window.h"
#include "widgets/indicator_progress_bar.h"

namespace corvexa::online {

namespace {

Q_LOGGING_CATEGORY(lc_web_window, "app.online.web")

}  // namespace

QString download_result_text(bool succeeded, const QString& reason) {
  if (succeeded) return QStringLiteral("Download finished");
  return reason.isEmpty() ? QStringLiteral("Download failed")
                          : QStringLiteral("Download failed: %1").arg(reason);
}

// The id may be a number or a string in the configuration: 7 and "7" both give "ai-7".
// Configurations without an id get the bare prefix, and so share one name.
QString web_profile_name(const QJsonObject& config) {
  return QLatin1String(WEB_PROFILE_PREFIX) + config.value("id").toVariant().toString();
}

// Only prepares the busy timer. The view cannot be built here, because get_main_area_widget()
// calls pure virtual methods that can be reached only once the subclass is under construction.
AbstractWebWindow::AbstractWebWindow(const shell::AppServices& services, const QJsonObject& config,
                                     const QString& icon_base_name, QWidget* parent)
    : MainAreaWindow(config, icon_base_name, parent), busy_bar_(services.busy_bar) {
  busy_auto_stop_.setSingleShot(true);
  busy_auto_stop_.setInterval(std::chrono::seconds(WEB_BUSY_AUTO_STOP_SEC));
  connect(&busy_auto_stop_, &QTimer::timeout, this, &AbstractWebWindow::stop_busy);
}

AbstractWebWindow::~AbstractWebWindow() { dispose(); }

QWebEngineView* AbstractWebWindow::view() const { return view_; }
QWebEnginePage* AbstractWebWindow::page() const { return page_; }
QWebEngineProfile* AbstractWebWindow::profile() const { return profile_; }

QWidget* AbstractWebWindow::get_main_area_widget() {
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  view_ = new QWebEngineView(content);
  layout->addWidget(view_);

  // Neither profile nor page has a Qt parent: stop() deletes them in the
  // order the engine needs, which parent-child destruction would not keep.
  profile_ = new QWebEngineProfile(web_profile_name(config()));
  // The profile does not take ownership of the interceptor, so interceptor_ has to keep it alive
  // for as long as the profile may call it.
  interceptor_ = get_request_interceptor();
  if (interceptor_) profile_->setUrlRequestInterceptor(interceptor_.get());
  page_ = new QWebEnginePage(profile_);
  view_->setPage(page_);

  connect(page_, &QWebEnginePage::loadStarted, this, &AbstractWebWindow::on_load_started);
  connect(page_, &QWebEnginePage::loadProgress, this, &AbstractWebWindow::on_load_progress);
  connect(page_, &QWebEnginePage::loadFinished, this, &AbstractWebWindow::on_load_finished);
  connect(profile_, &QWebEngineProfile::downloadRequested, this,
          &AbstractWebWindow::on_download_requested);

  const std::optional<QString> url = get_url();
  if (url) start_url_ = QUrl(*url);
  if (start_url_.isValid() && !start_url_.isRelative()) {
    // The timer is dropped if the window is destroyed first; the page_ check covers a stop()
    // within the 100 ms, which leaves the window alive but the page deleted.
    QTimer::singleShot(WEB_LOAD_DELAY, this, [this] {
      if (page_) page_->load(start_url_);
    });
  } else {
    start_url_ = QUrl();
    const QString message = get_empty_page_message();
    qCInfo(lc_web_window).noquote()
        << "No address for" << window_class() << "of" << config().value("name").toString()
        << (message.isEmpty() ? QStringLiteral("- the window stays empty") : "- " + message);
    if (!message.isEmpty()) show_message_page(message);
  }
  return content;
}

QWidget* AbstractWebWindow::get_status_bar() {
  auto* status = new QWidget;
  auto* layout = new QHBoxLayout(status);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addStretch(1);
  progress_ = new QProgressBar(status);
  // Laid out at 120 x 18 but kept to 14 pixels high so the status bar stays slim.
  progress_->resize(120, 18);
  progress_->setFixedWidth(120);
  progress_->setMaximumHeight(14);
  progress_->setRange(0, 100);
  progress_->setTextVisible(true);
  progress_->reset();
  layout->addWidget(progress_);
  return status;
}

// A second load while the first still holds the busy bar adds no further start and does not
// restart the timer: with loads at 0 s and 3 s, the bar is released at 4 s at the latest.
void AbstractWebWindow::on_load_started() {
  progress_->reset();
  if (busy_started_) return;
  if (IndicatorProgressBar* bar = busy_bar_) {
    bar->start();
    busy_started_ = true;
    busy_auto_stop_.start();
  }
}

void AbstractWebWindow::on_load_progress(int percent) { progress_->setValue(percent); }

void AbstractWebWindow::on_load_finished(bool ok) {
  if (!ok)
    qCInfo(lc_web_window).noquote() << "Loading" << start_url_.toString() << "did not finish";
  progress_->reset();
  stop_busy();
}

// Reached from loadFinished, the timer and dispose(); busy_started_ lets only the first of them
// stop the shared bar. With a 6 s load the timer stops it at 4 s, and the finish at 6 s returns
// early.
void AbstractWebWindow::stop_busy() {
  busy_auto_stop_.stop();
  if (!busy_started_) return;
  busy_started_ = false;
  if (IndicatorProgressBar* bar = busy_bar_) bar->stop();
}

QString AbstractWebWindow::choose_download_path(const QString& proposed, const QString& filter) {
  return QFileDialog::getSaveFileName(this, "Save File", proposed, filter);
}

void AbstractWebWindow::on_download_requested(QWebEngineDownloadRequest* download) {
  const QString proposed = download->url().path();
  const QString filter = "*." + QFileInfo(proposed).suffix();
  const QString path = choose_download_path(proposed, filter);
  if (path.isEmpty()) {
    download->cancel();
    return;
  }
  const QFileInfo target(path);
  download->setDownloadDirectory(target.absolutePath());
  download->setDownloadFileName(target.fileName());
  // A download the engine gave up on after its own retries stays
  // interrupted without ever counting as finished, so that ends it too.
  const auto report = [this, download, path] {
    if (!download->isFinished() &&
        download->state() != QWebEngineDownloadRequest::DownloadInterrupted)
      return;
    // Both signals can report the same end, and cancel() in on_download_finished() changes the
    // state again, so the connections go first to keep it to one report per download.
    disconnect(download, nullptr, this, nullptr);
    on_download_finished(download, path);
  };
  connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, report);
  connect(download, &QWebEngineDownloadRequest::stateChanged, this, report);
  download->accept();
}

void AbstractWebWindow::on_download_finished(QWebEngineDownloadRequest* download,
                                             const QString& path) {
  const bool succeeded = download->state() == QWebEngineDownloadRequest::DownloadCompleted;
  const QString reason = succeeded ? QString() : download->interruptReasonString();
  if (!succeeded) {
    qCWarning(lc_web_window).noquote() << "Download to" << path << "failed:" << reason;
    // Nothing here offers to resume it; cancelling removes the partial file.
    if (!download->isFinished()) download->cancel();
  }
  // Not modal: the browser and the rest of the program go on meanwhile.
  auto* box = new QMessageBox(succeeded ? QMessageBox::Information : QMessageBox::Warning,
                              "Download result", download_result_text(succeeded, reason),
                              QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
  Q_EMIT download_ended(path, succeeded);
}

void AbstractWebWindow::show_message_page(const QString& message) {
  const QPalette colours = palette();
  // The multi-argument arg() fills all places in one pass, so a "%2" inside the message stays
  // text. Escaping keeps its markup characters from being read as HTML.
  const QString html =
      QStringLiteral(
          "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
          "<body style=\"background:%2;color:%3;font-family:sans-serif;margin:0;"
          "display:flex;align-items:center;justify-content:center;height:100vh\">"
          "<p style=\"font-size:1.2em;max-width:40em;text-align:center\">%1</p></body></html>")
          .arg(message.toHtmlEscaped(), colours.color(QPalette::Window).name(),
               colours.color(QPalette::WindowText).name());
  page_->setHtml(html);
}

void AbstractWebWindow::stop() { dispose(); }

// Runs again from the destructor after a stop(): deleting the objects has set the QPointers to
// null, so the second pass deletes nothing. The busy bar is released first, as a deleted page may
// never report the end of its load.
void AbstractWebWindow::dispose() {
  stop_busy();
  delete page_.data();
  delete profile_.data();
  delete view_.data();
  // The profile is gone, so nothing calls the interceptor any more.
  interceptor_.reset();
}

}  // namespace corvexa::online
