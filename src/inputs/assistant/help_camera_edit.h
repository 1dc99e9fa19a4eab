#pragma once
// The camera setup assistant: composes the RTSP URL of one key of a stream
// file by hand from the product sheet or from an ONVIF listing (from the PC or
// through the device), previews it, and stores it on OK.
// Event-loop thread only; the ONVIF work of its panels comes back there.

#include <QDialog>
#include <QPointer>
#include <QString>

#include "inputs/assistant/onvif_backend.h"
#include "shell/app_services.h"

class QLineEdit;
class QListWidget;
class QStackedWidget;

namespace corvexa::config {
class ConfigurationManager;
class RawConfigParserNotifable;
}  // namespace corvexa::config

namespace corvexa::playback {
class MiniPlayer;
}

namespace corvexa::inputs {

class Browse;
class ONVIF_local;
class ONVIF_external;

inline constexpr const char* HELP_TYPES[] = {"Manual setup", "ONVIF search - via your PC",
                                             "ONVIF search - via device"};
inline constexpr int DEFAULT_WIDTH = 1024;
inline constexpr int DEFAULT_HEIGHT = 512;

// What the dialog talks to; an empty member takes the program's own.
struct HelpCameraEditOptions {
  // The ONVIF client of the inputs area.
  OnvifBackend onvif;
  // The configuration manager's ONVIF operations.
  DeviceOnvifBackend device;
  // The product sheet delivered with the program.
  QString product_sheet_path;
};

class HelpCameraEdit : public QDialog {
  Q_OBJECT
public:
  // url_type is the key the dialog edits: "uri", or "uri_l" for the
  // low-quality substream.
  HelpCameraEdit(config::ConfigurationManager* manager, const QString& url_type,
                 const shell::AppServices& services, QWidget* parent = nullptr);
  HelpCameraEdit(config::ConfigurationManager* manager, const QString& url_type,
                 const shell::AppServices& services, HelpCameraEditOptions options,
                 QWidget* parent = nullptr);

  // The stream document whose key OK stores into; its current value is what
  // the dialog starts from.
  void set_stream_cfg(config::RawConfigParserNotifable* document);

  const QString& url_type() const { return url_type_; }

  // Every way out stops the preview and drops the ONVIF answers still to come.
  void done(int result) override;

Q_SIGNALS:
  // The operator confirmed; the key has been stored.
  void sig();

private:
  void url_changed(const QString& url);
  void confirm();

  config::ConfigurationManager* manager_ = nullptr;
  QString url_type_;
  QPointer<config::RawConfigParserNotifable> document_;
  QListWidget* methods_ = nullptr;
  QStackedWidget* panels_ = nullptr;
  Browse* browse_ = nullptr;
  ONVIF_local* onvif_local_ = nullptr;
  ONVIF_external* onvif_external_ = nullptr;
  QLineEdit* url_ = nullptr;
  playback::MiniPlayer* player_ = nullptr;
};

}  // namespace corvexa::inputs
