/*
 * Builds a new NotifySettings on each call, looking up five of its fields by key. Each lookup is
 * handed the field's own initial value as second argument, so the defaults are written in
 * NotifySettings alone and not repeated here.
 */
#include "eventbus/channels/notify_settings_source.h"

#include "core/settings.h"

namespace corvexa::eventbus {

notify::NotifySettings notify_settings_from_console() {
  // Fields without a key below keep the values the struct starts with.
  notify::NotifySettings settings;
  settings.slack_api_base =
      get_settings_ui_value(NOTIFY_SLACK_API_BASE_KEY, settings.slack_api_base).toString();
  settings.telegram_api_base =
      get_settings_ui_value(NOTIFY_TELEGRAM_API_BASE_KEY, settings.telegram_api_base).toString();
  settings.allow_plain_http_webhooks = get_settings_ui_value(NOTIFY_ALLOW_PLAIN_HTTP_WEBHOOKS_KEY,
                                                             settings.allow_plain_http_webhooks)
                                           .toBool();
  settings.mail.require_tls =
      get_settings_ui_value(NOTIFY_MAIL_REQUIRE_TLS_KEY, settings.mail.require_tls).toBool();
  settings.mail.ca_file =
      get_settings_ui_value(NOTIFY_MAIL_CA_FILE_KEY, settings.mail.ca_file).toString();
  return settings;
}

}  // namespace corvexa::eventbus
