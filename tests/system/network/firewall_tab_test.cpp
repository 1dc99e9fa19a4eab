// The Firewall tab: the button its report allows, and an enable journaled
// with the device's answer (or its failure) before the status is refreshed.

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

#include "system/network/firewall_config.h"

namespace corvexa::system {
namespace {

TEST(FirewallTabTest, OnlyAnInactiveFirewallCanBeEnabledAndTheAnswerIsJournaled) {
  QStringList journal;
  int asked = 0;
  std::optional<FirewallConfig::EnableAnswer> answer =
      FirewallConfig::EnableAnswer{"OK", "Firewall is active and enabled on system startup"};
  FirewallConfig tab(
      [&](auto done) {
        ++asked;
        done(answer);
      },
      [&](const QString& line) { journal << line; });
  tab.set_refresh_delay(std::chrono::milliseconds(1));

  const struct {
    std::optional<QString> report;
    QString text;
    bool enabled;
  } cases[] = {
      {std::nullopt, "No action allowed", false},
      {QString("Status: active\n\nTo  Action  From"), "No action required", false},
      {QString("Status: inactive"), "Enable device firewall", true},
  };
  for (const auto& c : cases) {
    tab.set_ufw_data(c.report);
    EXPECT_EQ(tab.action_button()->text(), c.text);
    EXPECT_EQ(tab.action_button()->isEnabled(), c.enabled) << c.text.toStdString();
    EXPECT_EQ(tab.report_view()->toPlainText(), c.report.value_or(QString()));
  }

  QSignalSpy refresh(&tab, &FirewallConfig::refresh_requested);
  tab.action_button()->click();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(journal.value(0),
            "Device firewall enabled with status: OK Firewall is active and enabled on system "
            "startup");
  EXPECT_TRUE(refresh.wait(1000));

  answer.reset();
  tab.enable_ufw();
  EXPECT_EQ(journal.value(1), "Error: Failed to enable device firewall");
  tab.set_ufw_data(QString("Status: active"));
  tab.enable_ufw();
  EXPECT_EQ(asked, 2) << "an active firewall is not enabled again";
}

}  // namespace
}  // namespace corvexa::system
