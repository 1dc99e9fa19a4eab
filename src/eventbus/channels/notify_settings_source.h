#pragma once
// The notification services the channel tester talks to, read from the
// console's UI settings: the public services with full TLS checks unless the
// settings say otherwise (a test bed points them at loopback stand-ins).
// Event-loop thread (the UI settings cache lives there).

#include "notify/notify_settings.h"

namespace corvexa::eventbus {

inline constexpr const char* NOTIFY_SLACK_API_BASE_KEY = "notify_slack_api_base";
inline constexpr const char* NOTIFY_TELEGRAM_API_BASE_KEY = "notify_telegram_api_base";
inline constexpr const char* NOTIFY_ALLOW_PLAIN_HTTP_WEBHOOKS_KEY =
    "notify_allow_plain_http_webhooks";
inline constexpr const char* NOTIFY_MAIL_REQUIRE_TLS_KEY = "notify_mail_require_tls";
inline constexpr const char* NOTIFY_MAIL_CA_FILE_KEY = "notify_mail_ca_file";

notify::NotifySettings notify_settings_from_console();

}  // namespace corvexa::eventbus
