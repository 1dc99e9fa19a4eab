// The network overview's steps: the configured and detected texts of an
// interface with their states, which interfaces are remote-access ones, and
// what the firewall report makes of the firewall step and the tab's button.

#include <gtest/gtest.h>

#include <QJsonObject>

#include "config/raw_config_parser_notifable.h"
#include "system/network/firewall_report.h"
#include "system/network/interface_step_text.h"
#include "system/network/network_file.h"

namespace corvexa::system {
namespace {

TEST(InterfaceStepTextTest, ConfiguredTextFollowsTheSection) {
  config::RawConfigParserNotifable document("etc/ai/backend/network.ini");
  document.read_string(
      "[eth0]\n"
      "static_ip = True\n"
      "address = 192.168.1.20\n"
      "netmask = 255.255.255.0\n"
      "dns-nameservers = 8.8.8.8;1.1.1.1\n"
      "[eth1]\n"
      "static_ip = 0\n"
      "address = 10.0.0.5\n");
  const NetworkFile file(document);

  const struct {
    const char* interface_name;
    StepText expected;
  } cases[] = {
      {"eth0",
       {"Address: 192.168.1.20 \nNetmask: 255.255.255.0 \nGateway: Not defined \n"
        "Nameservers: 8.8.8.8;1.1.1.1",
        StepStatus::ok}},
      {"eth1", {"DHCP settings", StepStatus::ok}},
      {"wlan0", {"Interface is not configurable by this tool", StepStatus::error}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(configured_step_text(file.interface_settings(c.interface_name)), c.expected)
        << c.interface_name;
}

TEST(InterfaceStepTextTest, DetectedTextComesFromTheDeviceAnswer) {
  const QJsonObject detected{
      {"eth0",
       QJsonObject{
           {"inet", "192.168.1.20"}, {"netmask", "255.255.255.0"}, {"gateway", "192.168.1.1"}}},
      {"wlan0", QJsonObject{{"inet", "10.1.0.7"}}},
      {"tun0", QJsonObject{{"inet", "10.8.0.2"}, {"netmask", "255.255.255.0"}}},
      {"eth9", "down"},
      {"eth8", QJsonObject{{"inet", 17}}},
  };
  const struct {
    const char* interface_name;
    StepText expected;
  } cases[] = {
      {"eth0",
       {"Address: 192.168.1.20 \nNetmask: 255.255.255.0 \nGateway: 192.168.1.1", StepStatus::ok}},
      {"wlan0",
       {"Address: 10.1.0.7 \nNetmask: Not defined \nGateway: Not defined", StepStatus::ok}},
      {"tun0",
       {"Address: 10.8.0.2 \nNetmask: 255.255.255.0 \nGateway: Not defined", StepStatus::ok}},
      {"eth1", {DETECTED_NOT_DETECTED, StepStatus::warning}},
      {"eth9", {DETECTED_NOT_DETECTED, StepStatus::warning}},
      {"eth8",
       {"Address: Not defined \nNetmask: Not defined \nGateway: Not defined", StepStatus::ok}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(detected_step_text(detected, c.interface_name), c.expected) << c.interface_name;
  EXPECT_EQ(QString::fromLatin1(DETECTED_NOT_DETECTED), "Network interface settings not detected");
}

TEST(InterfaceStepTextTest, TunnelAndTapDevicesAreRemoteAccessInterfaces) {
  const struct {
    const char* interface_name;
    bool remote_access;
  } cases[] = {{"tun0", true},   {"tap1", true},   {"TUN0", true}, {"Tap", true}, {"eth0", false},
               {"wlan0", false}, {"xtun0", false}, {"tu", false},  {"", false}};
  for (const auto& c : cases)
    EXPECT_EQ(is_remote_access_interface(c.interface_name), c.remote_access) << c.interface_name;
}

TEST(FirewallReportTest, FirstLineDecidesTheStepAndTheButton) {
  const StepText not_detected{"Device firewall status not detected", StepStatus::warning};
  const StepText ok{"OK", StepStatus::ok};
  const StepText off{
      "Device firewall is not active!\nIt is critical that the device firewall is active\n"
      "because it protects your data.",
      StepStatus::error};
  const FirewallButton no_report{"No action allowed", ButtonStyle::warning, false};
  const FirewallButton nothing_to_do{"No action required", ButtonStyle::apply, false};
  const FirewallButton enable{"Enable device firewall", ButtonStyle::warning, true};
  using State = FirewallReport::State;

  const struct {
    const char* name;
    std::optional<QString> report;
    State state;
    StepText step;
    FirewallButton button;
  } cases[] = {
      {"no report", std::nullopt, State::not_detected, not_detected, no_report},
      {"active",
       "Status: active\n\nTo                         Action      From\n22/tcp  ALLOW  Anywhere\n",
       State::active, ok, nothing_to_do},
      {"active in capitals", "STATUS:ACTIVE", State::active, ok, nothing_to_do},
      {"inactive", "Status: inactive\n", State::not_active, off, enable},
      {"no status on the first line", "Firewall loaded\nStatus: active\n", State::not_active, off,
       enable},
      {"empty report", "", State::not_active, off, enable},
  };
  for (const auto& c : cases) {
    const FirewallReport report(c.report);
    EXPECT_EQ(report.state(), c.state) << c.name;
    EXPECT_EQ(report.step_text(), c.step) << c.name;
    EXPECT_EQ(report.button(), c.button) << c.name;
  }
}

}  // namespace
}  // namespace corvexa::system
