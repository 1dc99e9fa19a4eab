#pragma once
// Compares the installed version with the ones published for the production
// and test channels and offers the software update site when either is newer.
// Event-loop thread only; the two fetches run there without blocking it.

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <chrono>
#include <optional>

class QLabel;
class QNetworkAccessManager;
class QPushButton;

namespace corvexa::shell {

// UI settings naming the published version files' base address and the site
// the button opens.
inline constexpr const char* VERSION_BASE_ADDRESS_KEY = "version_check_base_address";
inline constexpr const char* UPDATE_SITE_KEY = "software_update_site";
inline constexpr const char* DEFAULT_VERSION_BASE_ADDRESS = "https://updates.corvexa.io/console";
inline constexpr const char* DEFAULT_UPDATE_SITE = "https://corvexa.io/download";

struct VersionCheckOptions {
  QString installed_version_file = "version";  // relative to the working folder
  QString base_address = DEFAULT_VERSION_BASE_ADDRESS;
  QString update_site = DEFAULT_UPDATE_SITE;
  std::chrono::milliseconds start_delay{300};
  // Per request; an unanswered channel must not hold the welcome tab up.
  std::chrono::milliseconds timeout{200};
};

// The defaults with the two addresses taken from the UI settings.
VersionCheckOptions version_check_options_from_settings();

// The version text in the first non-blank line of a version file, or none
// when that line does not look like a version ("1.4.3", "2.0.0-rc1"): a
// server's error page or binary junk is not offered as a version.
std::optional<QString> parse_version_text(const QByteArray& content);

class VersionCheckWidget : public QWidget {
  Q_OBJECT
public:
  explicit VersionCheckWidget(QWidget* parent = nullptr);
  VersionCheckWidget(VersionCheckOptions options, QWidget* parent = nullptr);

  QLabel* first_line() const { return first_line_; }
  QLabel* second_line() const { return second_line_; }
  QPushButton* update_button() const { return update_button_; }

Q_SIGNALS:
  // The lines and the button show the result of the check.
  void checked();

private:
  struct Published {
    std::optional<QString> production;
    std::optional<QString> test;
  };
  void start_check();
  void ask(const QString& url, std::optional<QString>& into);
  void show_result(const std::optional<QString>& installed, const Published& published);

  VersionCheckOptions options_;
  QNetworkAccessManager* network_ = nullptr;
  std::optional<QString> installed_;
  Published published_;
  int pending_replies_ = 0;
  QLabel* first_line_ = nullptr;
  QLabel* second_line_ = nullptr;
  QPushButton* update_button_ = nullptr;
};

}  // namespace corvexa::shell
