/*
 * Carries a tester request from building its destinations to its last output line.
 * run_channel_test builds the destinations, wraps the writer in a mask and brackets the send with
 * the log capture; send_test then takes one of four ways: no channel, a build error, an SMS or the
 * general sender. With no section, the run itself writes the two opening lines, "No notification
 * channel selected" and the two closing lines.
 */
#include "eventbus/channels/channel_test_run.h"

#include <exception>

#include "eventbus/channels/tester_log_capture.h"
#include "notify/notification_sender.h"
#include "notify/secret_redaction.h"
#include "notify/sms_sender.h"

namespace corvexa::eventbus {
namespace {

void send_sms(const notify::SmsMessage& sms, const notify::NotifySettings& settings,
              const OutputWriter& write) {
  const notify::SmsOutcome outcome = notify::SmsSender(settings.http_timeouts).send(sms);
  write(outcome.summary());
}

void send_to_destinations(const ChannelTestRequest& request, const ChannelDestinations& built,
                          const notify::NotifySettings& settings, const OutputWriter& write) {
  notify::NotificationSender sender(settings);
  const notify::SendReport report =
      sender.send(*built.kind, built.destinations, request.title, request.message);
  write(report.all_delivered() ? QStringLiteral("OK") : QStringLiteral("Problem"));
  for (const QString& failure : report.failures()) write(failure);
}

// The order of the checks matters: without a section `built` is default-constructed, and
// built.kind is dereferenced only after the error and SMS cases have returned, so it must be set
// for a channel that gets that far.
void send_test(const ChannelTestRequest& request, const ChannelDestinations& built,
               const notify::NotifySettings& settings, const OutputWriter& write) {
  if (!request.section) {
    write(QStringLiteral("No notification channel selected"));
    return;
  }
  if (!built.error.isEmpty()) {
    write(built.error);
    return;
  }
  if (built.sms) {
    send_sms(*built.sms, settings, write);
    return;
  }
  send_to_destinations(request, built, settings, write);
}

}  // namespace

void run_channel_test(const ChannelTestRequest& request, const notify::NotifySettings& settings,
                      const OutputWriter& write) {
  const ChannelDestinations built =
      request.section ? build_channel_destinations(*request.section, request.items, request.message)
                      : ChannelDestinations{};
  // Holds `write` by reference but the secrets by value, so this wrapper must not be used after
  // the function returns.
  const OutputWriter masked = [&write, secrets = built.secrets](const QString& text) {
    write(notify::redact(text, secrets));
  };
  masked(QStringLiteral("Starting test"));
  masked(QStringLiteral("Installing logging wrapper"));
  TesterLogCapture::install(masked);
  try {
    send_test(request, built, settings, masked);
  } catch (const std::exception& failure) {
    // A failed send becomes an output line, and the uninstall below still runs.
    masked(QString::fromUtf8(failure.what()));
  }
  masked(QStringLiteral("Uninstalling logging wrapper"));
  TesterLogCapture::uninstall();
  masked(QStringLiteral("Finishing test"));
}

}  // namespace corvexa::eventbus
