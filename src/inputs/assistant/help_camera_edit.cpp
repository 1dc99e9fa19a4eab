/*
 * Runs the setup dialog around one URL field. The panels write their composed URLs into it, each
 * change of its text goes to the preview player, and OK stores the text under url_type_ in the
 * document given to set_stream_cfg. The flow is one way: a URL typed into the field reaches the
 * player but not the panels' fields. Closing by any result passes through done, which stops the
 * preview and the pending ONVIF answers.
 */
#include "inputs/assistant/help_camera_edit.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "config/configuration_manager.h"
#include "config/raw_config_parser_notifable.h"
#include "inputs/assistant/browse.h"
#include "inputs/assistant/onvif_external.h"
#include "inputs/assistant/onvif_local.h"
#include "inputs/assistant/product_sheet.h"
#include "inputs/inputs_logging.h"
#include "playback/mini_player.h"

namespace corvexa::inputs {

namespace {

constexpr int PLAYER_MINIMUM_SIZE = 320;

// Each empty member is filled on its own, so a caller that supplies only discover keeps it and
// still gets the default list_streams.
HelpCameraEditOptions completed(HelpCameraEditOptions options,
                                config::ConfigurationManager* manager) {
  if (!options.onvif.discover || !options.onvif.list_streams) {
    const OnvifBackend client = default_onvif_backend();
    if (!options.onvif.discover) options.onvif.discover = client.discover;
    if (!options.onvif.list_streams) options.onvif.list_streams = client.list_streams;
  }
  if (!options.device.discover || !options.device.list_streams) {
    const DeviceOnvifBackend device = device_onvif_backend(manager);
    if (!options.device.discover) options.device.discover = device.discover;
    if (!options.device.list_streams) options.device.list_streams = device.list_streams;
  }
  if (options.product_sheet_path.isEmpty())
    options.product_sheet_path = default_product_sheet_path();
  return options;
}

}  // namespace

HelpCameraEdit::HelpCameraEdit(config::ConfigurationManager* manager, const QString& url_type,
                               const shell::AppServices& services, QWidget* parent)
    : HelpCameraEdit(manager, url_type, services, {}, parent) {}

HelpCameraEdit::HelpCameraEdit(config::ConfigurationManager* manager, const QString& url_type,
                               const shell::AppServices& services, HelpCameraEditOptions options,
                               QWidget* parent)
    : QDialog(parent), manager_(manager), url_type_(url_type) {
  options = completed(std::move(options), manager);
  setWindowTitle(QStringLiteral("Setup camera stream RTSP URL"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  resize(DEFAULT_WIDTH, DEFAULT_HEIGHT);

  methods_ = new QListWidget(this);
  methods_->setObjectName(QStringLiteral("methods"));
  for (const char* method : HELP_TYPES) methods_->addItem(QLatin1String(method));
  // The height fits every method without scrolling: three rows of 20 pixels and a frame of 1 give
  // 62. The items must be added first, since the hint is taken from row 0.
  methods_->setFixedHeight(methods_->sizeHintForRow(0) * int(std::size(HELP_TYPES)) +
                           2 * methods_->frameWidth());
  panels_ = new QStackedWidget(this);
  browse_ = new Browse(options.product_sheet_path, panels_);
  onvif_local_ = new ONVIF_local(std::move(options.onvif), panels_);
  onvif_external_ = new ONVIF_external(std::move(options.device), panels_);
  // The order must match HELP_TYPES, because the row chosen in methods_ is used directly as the
  // index of the panel to show.
  panels_->addWidget(browse_);
  panels_->addWidget(onvif_local_);
  panels_->addWidget(onvif_external_);

  // Without a manager the player is made with an empty device id.
  const QString device_id =
      manager_ ? manager_->config().value(QLatin1String("id")).toString() : QString();
  QString player_error;
  player_ = playback::make_mini_player(services, {device_id, QString()}, this, &player_error);
  QWidget* preview = player_;
  // The dialog stays usable without a player: a label with the reason takes its place, and
  // url_changed, confirm and done test player_ before using it.
  if (!player_) {
    qCWarning(LOG_ASSISTANT).noquote() << "The assistant shows no preview:" << player_error;
    auto* missing = new QLabel(QStringLiteral("No preview: %1").arg(player_error), this);
    missing->setWordWrap(true);
    missing->setAlignment(Qt::AlignCenter);
    preview = missing;
  }
  preview->setMinimumSize(PLAYER_MINIMUM_SIZE, PLAYER_MINIMUM_SIZE);

  url_ = new QLineEdit(this);
  url_->setObjectName(QStringLiteral("url"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

  auto* middle = new QHBoxLayout;
  middle->addWidget(panels_, 1);
  middle->addWidget(preview, 1);
  auto* url_row = new QHBoxLayout;
  url_row->addWidget(new QLabel(QStringLiteral("Uri of videofile"), this));
  url_row->addWidget(url_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(methods_);
  layout->addLayout(middle, 1);
  layout->addLayout(url_row);
  layout->addWidget(buttons);

  connect(methods_, &QListWidget::currentRowChanged, panels_, &QStackedWidget::setCurrentIndex);
  methods_->setCurrentRow(0);
  connect(url_, &QLineEdit::textChanged, this, &HelpCameraEdit::url_changed);
  // setText emits textChanged only for a different text, so composing the same URL again does not
  // restart the preview.
  connect(browse_, &Browse::url_composed, url_, &QLineEdit::setText);
  for (OnvifPanel* panel :
       {static_cast<OnvifPanel*>(onvif_local_), static_cast<OnvifPanel*>(onvif_external_)})
    connect(panel, &OnvifPanel::url_composed, url_, &QLineEdit::setText);
  connect(buttons, &QDialogButtonBox::accepted, this, &HelpCameraEdit::confirm);
  connect(buttons, &QDialogButtonBox::rejected, this, &HelpCameraEdit::reject);
}

void HelpCameraEdit::set_stream_cfg(config::RawConfigParserNotifable* document) {
  // A null document is allowed: the URL is then empty, which clears the field and the manual
  // panel. The QPointer also turns null when the document is destroyed, and OK then stores
  // nothing.
  document_ = document;
  const QString url =
      document ? document->get(QLatin1String(config::DEFAULT_SECTION), url_type_, QString())
               : QString();
  // setText announces no change when the field held that text already, and
  // the player must have it either way.
  if (url_->text() == url)
    url_changed(url);
  else
    url_->setText(url);
  // take_apart composes nothing, so the field keeps the stored URL exactly as it was read, not a
  // normalised form of it.
  browse_->take_apart(url);
}

void HelpCameraEdit::url_changed(const QString& url) {
  if (!player_) return;
  player_->stop_now();
  player_->set_url(url);
}

void HelpCameraEdit::confirm() {
  if (player_) player_->set_url(url_->text());
  // No change notification: the opener refreshes what shows the key on sig.
  if (document_) document_->set(QLatin1String(config::DEFAULT_SECTION), url_type_, url_->text());
  // The key is stored before sig is emitted, so a slot that reads the document finds the new
  // value.
  Q_EMIT sig();
  accept();
}

void HelpCameraEdit::done(int result) {
  // QDialog's accept and reject both end here. The base call comes last, so slots on its finished
  // signal run with the preview stopped and the ONVIF answers abandoned.
  if (player_) player_->stop_now();
  onvif_local_->abandon_pending();
  onvif_external_->abandon_pending();
  QDialog::done(result);
}

}  // namespace corvexa::inputs
