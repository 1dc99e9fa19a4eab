/*
 * Reads the installed version from a local file, fetches two published versions over HTTP and
 * shows the outcome in two labels and a button. The constructor builds the widgets and schedules
 * start_check, which resets the shared results and calls ask once per channel. Each finished reply
 * fills its own slot in published_ and lowers pending_replies_; the one that brings it to zero
 * calls show_result. File and replies both pass through parse_version_text, so show_result
 * compares trimmed texts for equality and does not order them.
 */
#include "shell/version_check_widget.h"

#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "core/settings.h"
#include "widgets/fonts.h"

namespace corvexa::shell {

namespace {

Q_LOGGING_CATEGORY(lc_version, "app.online.version")

// A version file holds a few bytes; anything larger is not one.
constexpr qint64 MAX_VERSION_FILE_BYTES = 4096;
// Counted in characters of the trimmed line; the pattern itself sets no limit on the length of a
// number or suffix.
constexpr int MAX_VERSION_LENGTH = 64;

// A file that cannot be opened gives none without a log line; one that opens but holds no version
// is logged.
std::optional<QString> read_installed_version(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const std::optional<QString> version = parse_version_text(file.read(MAX_VERSION_FILE_BYTES));
  if (!version) qCWarning(lc_version).noquote() << "The version file" << path << "holds no version";
  return version;
}

// The version a finished reply published, or none (logged).
std::optional<QString> published_version(QNetworkReply& reply) {
  const QString url = reply.request().url().toString();
  if (reply.error() != QNetworkReply::NoError) {
    qCWarning(lc_version).noquote()
        << "Version check of" << url << "failed:" << reply.errorString();
    return std::nullopt;
  }
  // A reply without a status attribute converts to 0 and is turned down like any other status than
  // 200.
  const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status != 200) {
    qCWarning(lc_version).noquote() << "Version check of" << url << "answered" << status;
    return std::nullopt;
  }
  const std::optional<QString> version = parse_version_text(reply.read(MAX_VERSION_FILE_BYTES));
  if (!version) qCWarning(lc_version).noquote() << "Version check of" << url << "gave no version";
  return version;
}

QString channel_url(const QString& base_address, const char* channel) {
  // Trailing slashes go first, so "base//" and "base" both give "base/prod/version.txt". Both
  // values are filled in by one arg() call, so a "%20" inside the base address is not taken for
  // the second place marker.
  QString base = base_address;
  while (base.endsWith('/')) base.chop(1);
  return QStringLiteral("%1/%2/version.txt").arg(base, QLatin1String(channel));
}

}  // namespace

VersionCheckOptions version_check_options_from_settings() {
  VersionCheckOptions options;
  options.base_address =
      get_settings_ui_value(VERSION_BASE_ADDRESS_KEY, options.base_address).toString();
  options.update_site = get_settings_ui_value(UPDATE_SITE_KEY, options.update_site).toString();
  return options;
}

std::optional<QString> parse_version_text(const QByteArray& content) {
  static const QRegularExpression version_pattern(
      QStringLiteral(R"(^\d+(\.\d+){0,3}([-+~][0-9A-Za-z]+([.-][0-9A-Za-z]+)*)?$)"));
  const QStringList lines = QString::fromUtf8(content).split('\n');
  for (const QString& line : lines) {
    const QString text = line.trimmed();
    // Only blank lines are skipped; the first other line decides. "\n 1.4.3\r\nnotes" gives
    // "1.4.3", but "<html>\n1.4.3" gives none.
    if (text.isEmpty()) continue;
    if (text.size() > MAX_VERSION_LENGTH || !version_pattern.match(text).hasMatch())
      return std::nullopt;
    return text;
  }
  return std::nullopt;
}

VersionCheckWidget::VersionCheckWidget(QWidget* parent)
    : VersionCheckWidget(version_check_options_from_settings(), parent) {}

VersionCheckWidget::VersionCheckWidget(VersionCheckOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  setObjectName("VersionCheckWidget");
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  QFont small = default_font();
  // setPointSize needs a positive size, hence the lower bound of 1.
  small.setPointSize(std::max(1, get_default_font_size() - 2));
  first_line_ = new QLabel(this);
  second_line_ = new QLabel(this);
  for (QLabel* line : {first_line_, second_line_}) {
    line->setFont(small);
    box->addWidget(line);
  }
  update_button_ = new QPushButton("Open software update site", this);
  update_button_->setVisible(false);
  box->addWidget(update_button_);
  connect(update_button_, &QPushButton::clicked, this,
          [this] { QDesktopServices::openUrl(QUrl(options_.update_site)); });
  // With this widget as the context, the check is dropped if the widget is gone before the delay
  // ends.
  QTimer::singleShot(options_.start_delay, this, &VersionCheckWidget::start_check);
}

// Both channels are asked at once without blocking, so the welcome tab stays
// responsive however slow the servers are; the answer is shown once both
// replies ended (each within the time-out).
void VersionCheckWidget::start_check() {
  installed_ = read_installed_version(options_.installed_version_file);
  published_ = {};
  if (!network_) network_ = new QNetworkAccessManager(this);
  // Set before the first request goes out, so that no reply can be counted against a stale number.
  pending_replies_ = 2;
  ask(channel_url(options_.base_address, "prod"), published_.production);
  ask(channel_url(options_.base_address, "test"), published_.test);
}

// The reference is written long after this call returns, so it must name a member of this widget,
// not a local of the caller.
void VersionCheckWidget::ask(const QString& url, std::optional<QString>& into) {
  QNetworkRequest request{QUrl(url)};
  request.setTransferTimeout(static_cast<int>(options_.timeout.count()));
  QNetworkReply* reply = network_->get(request);
  // A version file is a few bytes; a server sending more is cut off.
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
    // abort() still ends in finished, with an error, so the reply is counted and its slot becomes
    // empty.
    if (received > MAX_VERSION_FILE_BYTES) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply, &into] {
    into = published_version(*reply);
    // The reply is still emitting its signal here, so it may only be deleted later.
    reply->deleteLater();
    if (--pending_replies_ == 0) show_result(installed_, published_);
  });
}

void VersionCheckWidget::show_result(const std::optional<QString>& installed,
                                     const Published& published) {
  first_line_->clear();
  second_line_->clear();
  update_button_->setVisible(false);
  // Matching either channel is enough: with 1.4.3 installed, 1.4.3 in production and 1.5.0 in
  // test, the text is "up to date" and 1.5.0 is not mentioned. Without the first test, an unknown
  // installed version would equal a failed fetch, as both are empty.
  if (installed && (installed == published.production || installed == published.test)) {
    second_line_->setText("Your version is up to date");
  } else {
    if (published.production) {
      first_line_->setText("Production version available " + *published.production);
      update_button_->setVisible(true);
    }
    if (published.test) {
      second_line_->setText("Test version available " + *published.test);
      update_button_->setVisible(true);
    }
  }
  // Emitted also when both fetches failed; if neither is known, the lines stay blank and the
  // button hidden.
  Q_EMIT checked();
}

}  // namespace corvexa::shell
