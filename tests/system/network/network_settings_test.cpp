// The static settings an administrator types into the network tab, and the
// network file they end up in: what the checks refuse and in which order,
// how an interface's section is read, and what switching it writes.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "config/raw_config_parser_notifable.h"
#include "system/network/ipv4_address.h"
#include "system/network/network_file.h"
#include "system/network/static_address.h"

namespace corvexa::system {
namespace {

TEST(NetworkAddressTest, AddressesAndNetmasksAreCheckedNumberByNumber) {
  const struct {
    const char* text;
    bool address;
    bool netmask;
  } cases[] = {
      {"192.168.1.20", true, false},
      {"0.0.0.0", true, true},
      {"255.255.255.255", true, true},
      {"255.255.255.0", true, true},
      {"255.255.254.0", true, true},
      {"255.0.255.0", true, true},
      {"255.255.255.1", true, false},
      {"255.255.255.127", true, false},
      {"10.0.0.10", true, false},
      {"192.168.01.20", false, false},
      {"255.255.255.00", false, false},
      {"010.0.0.1", false, false},
      {"256.1.1.1", false, false},
      {"1.2.3.256", false, false},
      {"1.2.3.1000", false, false},
      {"192.168.1", false, false},
      {"255.255.255", false, false},
      {"1.2.3.4.5", false, false},
      {"1..2.3", false, false},
      {"1.2.3.", false, false},
      {"", false, false},
      {" 1.2.3.4", false, false},
      {"+1.2.3.4", false, false},
      {"1.2.3.-4", false, false},
      {"a.b.c.d", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_ipv4_address(c.text), c.address) << c.text;
    EXPECT_EQ(is_ipv4_netmask(c.text), c.netmask) << c.text;
  }
}

TEST(NetworkAddressTest, SameNetworkComparesAddressAndGatewayUnderTheNetmask) {
  const struct {
    const char* address;
    const char* netmask;
    const char* gateway;
    bool same;
  } cases[] = {
      {"192.168.1.20", "255.255.255.0", "192.168.1.1", true},
      {"192.168.1.20", "255.255.255.0", "192.168.2.1", false},
      {"192.168.1.20", "255.255.0.0", "192.168.2.1", true},
      {"10.0.0.130", "255.255.255.128", "10.0.0.129", true},
      {"10.0.0.127", "255.255.255.128", "10.0.0.129", false},
      {"1.2.3.4", "0.0.0.0", "9.8.7.6", true},
      {"192.168.1.20", "255.255.255.0", "192.168.1.256", false},
      {"192.168.1.20", "255.255.255", "192.168.1.1", false},
      {"192.168.01.20", "255.255.255.0", "192.168.1.1", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_same_network(c.address, c.netmask, c.gateway), c.same)
        << c.address << " " << c.netmask << " " << c.gateway;
}

TEST(StaticAddressCheckTest, ProblemsAreListedInOrderAndOnlyTheReachProblemMovesTheFocus) {
  const struct {
    const char* name;
    StaticAddress fields;
    QStringList messages;
    std::optional<StaticAddressField> focus;
  } cases[] = {
      {"valid", {"192.168.1.20", "255.255.255.0", "192.168.1.1", "8.8.8.8"}, {}, {}},
      {"other network",
       {"192.168.1.20", "255.255.255.0", "192.168.2.1", "8.8.8.8"},
       {"Address will not reach given gateway with given netmask"},
       StaticAddressField::address},
      {"address is the gateway",
       {"10.0.0.1", "255.0.0.0", "10.0.0.1", "10.0.0.2"},
       {"Address is same as Gateway"},
       {}},
      // .21 and .1 agree in the mask's last bit, so only the netmask is wrong.
      {"netmask with a one at the end",
       {"192.168.1.21", "255.255.255.1", "192.168.1.1", "8.8.8.8"},
       {"Netmask is not valid"},
       {}},
      {"address ends with 0",
       {"10.1.0.0", "255.0.0.0", "10.0.0.1", "8.8.8.8"},
       {"Address can not ends with 0"},
       {}},
      {"gateway ends with 0",
       {"10.0.0.1", "255.0.0.0", "10.1.0.0", "8.8.8.8"},
       {"Gateway can not ends with 0"},
       {}},
      {"10 is not an ending 0", {"10.0.0.10", "255.0.0.0", "10.0.0.1", "8.8.8.8"}, {}, {}},
      {"short name server",
       {"192.168.1.20", "255.255.255.0", "192.168.1.1", "8.8.8"},
       {"DNS Name Server is not valid"},
       {}},
      {"two name servers",
       {"192.168.1.20", "255.255.255.0", "192.168.1.1", "8.8.8.8;1.1.1.1"},
       {"DNS Name Server is not valid"},
       {}},
      // An address that is not one cannot reach any gateway either.
      {"leading zero in the address",
       {"192.168.001.20", "255.255.255.0", "192.168.1.1", "8.8.8.8"},
       {"Address is not valid", "Address will not reach given gateway with given netmask"},
       StaticAddressField::address},
      {"short gateway",
       {"192.168.1.20", "255.255.255.0", "192.168.1", "8.8.8.8"},
       {"Gateway is not valid", "Address will not reach given gateway with given netmask"},
       StaticAddressField::address},
      {"everything wrong at once",
       {"256.1.1.0", "255.255.255.1.0", "256.1.1.0", ""},
       {"Address is not valid", "Netmask is not valid", "Gateway is not valid",
        "DNS Name Server is not valid", "Address is same as Gateway", "Address can not ends with 0",
        "Gateway can not ends with 0", "Address will not reach given gateway with given netmask"},
       StaticAddressField::address},
  };
  for (const auto& c : cases) {
    const StaticAddressProblems problems = check_static_address(c.fields);
    EXPECT_EQ(problems.messages, c.messages) << c.name;
    EXPECT_EQ(problems.focus, c.focus) << c.name;
    EXPECT_EQ(problems.ok(), c.messages.isEmpty()) << c.name;
  }
}

class NetworkFileTest : public ::testing::Test {
protected:
  NetworkFileTest() : document_("etc/ai/backend/network.ini"), file_(document_) {
    document_.read_string(
        "[eth0]\n"
        "static_ip = True\n"
        "address = 192.168.1.20\n"
        "netmask = 255.255.255.0\n"
        "gateway = 192.168.1.1\n"
        "dns-nameservers = 8.8.8.8;1.1.1.1\n"
        "\n"
        "[eth1]\n"
        "address = 10.0.0.5\n"
        "static_ip = FALSE\n"
        "\n"
        "[eth2]\n");
  }

  config::RawConfigParserNotifable document_;
  NetworkFile file_;
  QObject editor_;
};

TEST_F(NetworkFileTest, SectionsAreTheConfigurableInterfaces) {
  EXPECT_EQ(file_.interfaces(), (QStringList{"eth0", "eth1", "eth2"}));
  EXPECT_TRUE(file_.is_configurable("eth2"));
  EXPECT_FALSE(file_.is_configurable("wlan0"));
  EXPECT_FALSE(file_.interface_settings("wlan0").has_value());
}

TEST_F(NetworkFileTest, SectionsReadAsDhcpOrStaticWithTheFirstNameServerInTheEditor) {
  const auto eth0 = file_.interface_settings("eth0");
  ASSERT_TRUE(eth0);
  EXPECT_TRUE(eth0->static_ip);
  EXPECT_EQ(eth0->dns_nameservers, "8.8.8.8;1.1.1.1");
  EXPECT_EQ(eth0->editor_fields(),
            (StaticAddress{"192.168.1.20", "255.255.255.0", "192.168.1.1", "8.8.8.8"}));

  const auto eth1 = file_.interface_settings("eth1");
  ASSERT_TRUE(eth1);
  EXPECT_FALSE(eth1->static_ip);
  EXPECT_EQ(eth1->address, "10.0.0.5");
  EXPECT_FALSE(eth1->netmask.has_value());
  EXPECT_EQ(eth1->editor_fields(), (StaticAddress{"10.0.0.5", "", "", ""}));

  const auto eth2 = file_.interface_settings("eth2");
  ASSERT_TRUE(eth2);
  EXPECT_FALSE(eth2->static_ip) << "no static_ip key means DHCP";

  const struct {
    const char* value;
    bool static_ip;
  } values[] = {{"0", false},   {"false", false}, {"False", false}, {"fAlSe", false},
                {"True", true}, {"1", true},      {"no", true},     {"", true},
                {"00", true},   {"false0", true}};
  for (const auto& v : values) {
    document_.set("eth2", "static_ip", v.value);
    EXPECT_EQ(file_.interface_settings("eth2")->static_ip, v.static_ip) << v.value;
  }
}

TEST_F(NetworkFileTest, SwitchingToDhcpWritesOnlyStaticIpAndAnnouncesTheSectionOnce) {
  QSignalSpy changed(&document_, &config::ConfigDocument::changed);
  ASSERT_TRUE(file_.write_dhcp("eth0", &editor_));

  EXPECT_EQ(document_.to_string(),
            "[eth0]\n"
            "static_ip = False\n"
            "address = 192.168.1.20\n"
            "netmask = 255.255.255.0\n"
            "gateway = 192.168.1.1\n"
            "dns-nameservers = 8.8.8.8;1.1.1.1\n"
            "\n"
            "[eth1]\n"
            "address = 10.0.0.5\n"
            "static_ip = FALSE\n"
            "\n"
            "[eth2]\n"
            "\n");
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][1].toString(), "eth0");
  EXPECT_EQ(changed[0][2].value<QObject*>(), &editor_);
  EXPECT_FALSE(file_.interface_settings("eth0")->static_ip);
}

TEST_F(NetworkFileTest, StaticSettingsAreWrittenAndReadBack) {
  QSignalSpy changed(&document_, &config::ConfigDocument::changed);
  const StaticAddress fields{"10.0.0.6", "255.255.255.0", "10.0.0.1", "10.0.0.2"};
  ASSERT_TRUE(file_.write_static("eth1", fields, &editor_));
  ASSERT_TRUE(file_.write_static("eth2", fields, &editor_));

  EXPECT_EQ(document_.get("eth1", "static_ip"), "True");
  EXPECT_EQ(document_.options("eth1"),
            (QStringList{"address", "static_ip", "gateway", "netmask", "dns-nameservers"}))
      << "existing keys keep their place";
  EXPECT_EQ(document_.options("eth2"),
            (QStringList{"static_ip", "address", "gateway", "netmask", "dns-nameservers"}));
  for (const char* name : {"eth1", "eth2"}) {
    const auto settings = file_.interface_settings(name);
    ASSERT_TRUE(settings) << name;
    EXPECT_TRUE(settings->static_ip) << name;
    EXPECT_EQ(settings->editor_fields(), fields) << name;
  }
  ASSERT_EQ(changed.count(), 2);
  EXPECT_EQ(changed[1][1].toString(), "eth2");
}

TEST_F(NetworkFileTest, AnInterfaceWithoutSectionIsLeftAloneAndNothingIsAnnounced) {
  QSignalSpy changed(&document_, &config::ConfigDocument::changed);
  const QString before = document_.to_string();
  EXPECT_FALSE(file_.write_dhcp("wlan0", &editor_));
  EXPECT_FALSE(
      file_.write_static("wlan0", {"10.0.0.6", "255.0.0.0", "10.0.0.1", "10.0.0.2"}, &editor_));
  EXPECT_EQ(document_.to_string(), before);
  EXPECT_EQ(changed.count(), 0);
  EXPECT_FALSE(file_.is_configurable("wlan0"));
}

}  // namespace
}  // namespace corvexa::system
