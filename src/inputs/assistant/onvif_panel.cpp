/*
 * Builds the form for finding a camera and turns a chosen stream into a URL that carries the typed
 * credentials. A subclass does the asking in search() and get_streams(), then hands the answers
 * back through show_found(), show_streams() or show_listing_error(). Edits of host, user or
 * password pass through credentials_changed(), which sets the "Get streams" button anew and, once
 * a stream is chosen, sends the URL out again. A generation counter lets late answers be told from
 * current ones.
 */
#include "inputs/assistant/onvif_panel.h"

#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "inputs/assistant/camera_url.h"

namespace corvexa::inputs {

namespace {

constexpr int FOUND_LIST_HEIGHT = 80;
constexpr const char* ERROR_ENTRY = "Error";

}  // namespace

OnvifPanel::OnvifPanel(const QString& explanation, QWidget* parent) : QWidget(parent) {
  auto* title = new QLabel(explanation, this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  title->setWordWrap(true);
  host_ = new QLineEdit(this);
  host_->setObjectName(QStringLiteral("host"));
  search_ = new QPushButton(QStringLiteral("Search"), this);
  search_->setObjectName(QStringLiteral("search"));
  found_ = new QListWidget(this);
  found_->setObjectName(QStringLiteral("found"));
  found_->setFixedHeight(FOUND_LIST_HEIGHT);
  user_ = new QLineEdit(this);
  user_->setObjectName(QStringLiteral("username"));
  password_ = new QLineEdit(this);
  password_->setObjectName(QStringLiteral("password"));
  password_->setEchoMode(QLineEdit::Password);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("message"));
  message_->setWordWrap(true);
  get_streams_ = new QPushButton(QStringLiteral("Get streams"), this);
  get_streams_->setObjectName(QStringLiteral("get_streams"));
  get_streams_->setEnabled(false);
  streams_ = new QListWidget(this);
  streams_->setObjectName(QStringLiteral("streams"));

  auto* host_row = new QHBoxLayout;
  host_row->addWidget(host_);
  host_row->addWidget(search_);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Host"), host_row);
  form->addRow(found_);
  form->addRow(QStringLiteral("Username"), user_);
  form->addRow(QStringLiteral("Password"), password_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title);
  layout->addLayout(form);
  layout->addWidget(message_);
  layout->addWidget(get_streams_);
  layout->addWidget(streams_);

  // The lambdas call the virtual methods at click time, when the subclass is fully built, so its
  // overrides run.
  connect(search_, &QPushButton::clicked, this, [this] { search(); });
  connect(get_streams_, &QPushButton::clicked, this, [this] { get_streams(); });
  connect(found_, &QListWidget::currentRowChanged, this, &OnvifPanel::found_chosen);
  connect(streams_, &QListWidget::currentRowChanged, this, &OnvifPanel::stream_chosen);
  // textChanged also fires for setText() and clear(), so a host set by the code takes the same
  // path as a typed one.
  for (QLineEdit* field : {host_, user_, password_})
    connect(field, &QLineEdit::textChanged, this, &OnvifPanel::credentials_changed);
}

// The subclass hook must run before end_search(): that recomputes "Get streams" through
// listing_allowed(), which in ONVIF_local stays false as long as its running flag is set.
void OnvifPanel::abandon_pending() {
  ++generation_;
  answers_abandoned();
  end_search();
}

// The streams are cleared before the host because clearing the host fires credentials_changed(),
// which would send out a URL for the old stream if chosen_rest_ were still set.
void OnvifPanel::begin_search() {
  ++generation_;
  search_->setEnabled(false);
  found_->clear();
  clear_streams();
  host_->clear();
}

void OnvifPanel::show_found(const QStringList& addresses) {
  found_->addItems(addresses);
  set_message(QStringLiteral("choose IP"));
  end_search();
}

void OnvifPanel::end_search() {
  search_->setEnabled(true);
  update_get_streams();
}

void OnvifPanel::show_streams(const QJsonArray& streams) {
  clear_streams();
  // Kept in the same order as the list rows, because stream_chosen() uses the row as the index
  // into it.
  stream_uris_ = multicast_rtsp_uris(streams);
  for (const QString& uri : std::as_const(stream_uris_))
    streams_->addItem(stream_display_path(uri));
  set_message(QStringLiteral("choose url"));
}

void OnvifPanel::show_listing_error(const QString& message) {
  clear_streams();
  set_message(message);
  // stream_uris_ is empty by now, so choosing this row 0 fails the bounds check in stream_chosen()
  // and sends out no URL.
  streams_->addItem(QLatin1String(ERROR_ENTRY));
}

void OnvifPanel::clear_streams() {
  // Blocked, so emptying the list is not taken for a choice.
  const QSignalBlocker blocker(streams_);
  streams_->clear();
  stream_uris_.clear();
  chosen_rest_.reset();
}

void OnvifPanel::update_get_streams() {
  get_streams_->setEnabled(!host_->text().isEmpty() && !user_->text().isEmpty() &&
                           !password_->text().isEmpty() && listing_allowed());
}

// Sets the button directly, past the usual conditions; the state holds only until the next
// update_get_streams(), which an edit of any of the three fields brings about.
void OnvifPanel::set_get_streams_enabled(bool enabled) { get_streams_->setEnabled(enabled); }

QString OnvifPanel::host() const { return host_->text(); }
QString OnvifPanel::user() const { return user_->text(); }
QString OnvifPanel::password() const { return password_->text(); }
void OnvifPanel::set_host(const QString& host) { host_->setText(host); }
void OnvifPanel::set_message(const QString& message) { message_->setText(message); }

void OnvifPanel::found_chosen(int row) {
  // Emptying the list in begin_search() reports row -1, which is no choice.
  if (row < 0) return;
  host_->setText(service_address_host(found_->item(row)->text()));
  address_chosen();
  // The setText() above may already have updated the button, but before address_chosen() was told,
  // so a subclass that waits for a chosen address would still have refused. An unchanged host text
  // fires no signal at all.
  update_get_streams();
}

void OnvifPanel::stream_chosen(int row) {
  // The "Error" entry stands alone in the list and has no URI behind it.
  if (row < 0 || row >= stream_uris_.size()) return;
  chosen_rest_ = stream_rest(stream_uris_[row]);
  Q_EMIT url_composed(compose_stream_url(user(), password(), *chosen_rest_));
}

void OnvifPanel::credentials_changed() {
  update_get_streams();
  if (chosen_rest_) Q_EMIT url_composed(compose_stream_url(user(), password(), *chosen_rest_));
}

}  // namespace corvexa::inputs
