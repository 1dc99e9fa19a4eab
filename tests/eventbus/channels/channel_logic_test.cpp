// What a test send goes to, built from a channel's section (inherited
// default keys, empty values left out, a missing login key named, every
// Slack channel, Teams webhook and Telegram chat), and the numbering of new
// sections.

#include <gtest/gtest.h>

#include "config/raw_config_parser_notifable.h"
#include "eventbus/channels/channel_destinations.h"
#include "eventbus/channels/channel_types.h"

namespace corvexa::eventbus {
namespace {

using notify::ChannelKind;

struct DestinationCase {
  const char* name;
  const char* file;
  const char* section;
  QStringList destinations;
  QString error_part;  // empty: no error expected
};

ChannelDestinations built_for(const DestinationCase& row) {
  config::RawConfigParserNotifable doc("etc/ai/eventbus/base/notifier_channels.ini");
  doc.read_string(QString::fromUtf8(row.file));
  return build_channel_destinations(row.section, doc.items(row.section), "test");
}

class ChannelDestinationsTest : public ::testing::TestWithParam<DestinationCase> {};

TEST_P(ChannelDestinationsTest, BuildsTheDestinationsFromTheSection) {
  const DestinationCase& row = GetParam();
  const ChannelDestinations built = built_for(row);
  if (!row.error_part.isEmpty()) {
    EXPECT_TRUE(built.error.contains(row.error_part)) << built.error.toStdString();
    EXPECT_TRUE(built.destinations.isEmpty());
    return;
  }
  EXPECT_TRUE(built.error.isEmpty()) << built.error.toStdString();
  EXPECT_EQ(built.destinations, row.destinations);
}

INSTANTIATE_TEST_SUITE_P(
    Channels, ChannelDestinationsTest,
    ::testing::Values(
        DestinationCase{"EmailWithCc",
                        "[email_1]\nname_channel = Desk\nenabled = 1\nrouting = alert,info\n"
                        "user = ops\npassword = pw\ndomain = example.com\nto = a@example.com\n"
                        "cc = c@example.com\n",
                        "email_1",
                        {"mailtos://ops:pw@example.com?format=text&name_channel=Desk&enabled=1"
                         "&to=a@example.com&cc=c@example.com"},
                        {}},
        DestinationCase{"EmailWithoutCcGivesNoCcParameter",
                        "[email_1]\nuser = ops\npassword = pw\ndomain = example.com\ncc =\n"
                        "bcc = b@example.com\n",
                        "email_1",
                        {"mailtos://ops:pw@example.com?format=text&bcc=b@example.com"},
                        {}},
        DestinationCase{"EmailInheritsDefaultKeysInTheirPlace",
                        "[DEFAULT]\nsmtp = mail.example.com\nport = 2525\n"
                        "[email_2]\nuser = ops\npassword = pw\ndomain = example.com\n",
                        "email_2",
                        {"mailtos://ops:pw@example.com?format=text&smtp=mail.example.com"
                         "&port=2525"},
                        {}},
        DestinationCase{"EmailWithoutUserNamesIt",
                        "[email_1]\npassword = pw\ndomain = example.com\n",
                        "email_1",
                        {},
                        "\"user\""},
        DestinationCase{"EmailWithoutPasswordNamesIt",
                        "[email_1]\nuser = ops\ndomain = example.com\n",
                        "email_1",
                        {},
                        "\"password\""},
        DestinationCase{"EmailWithoutDomainNamesIt",
                        "[email_1]\nuser = ops\npassword = pw\n",
                        "email_1",
                        {},
                        "\"domain\""},
        DestinationCase{"SlackWithTwoChannels",
                        "[slack_1]\ntoken = xoxb-1\nchannels = alerts,ops\n",
                        "slack_1",
                        {"slack://xoxb-1/#alerts/#ops"},
                        {}},
        DestinationCase{"TeamsWithTwoWebhooksGivesBoth",
                        "[msteams_1]\nwebhook = https://t.example/a,https://t.example/b\n",
                        "msteams_1",
                        {"https://t.example/a", "https://t.example/b"},
                        {}},
        DestinationCase{"TelegramWithTwoChats",
                        "[telegram_1]\nbot_token = 12:AB\nchat_id = 5,-7\n",
                        "telegram_1",
                        {"tgram://12:AB/5/-7"},
                        {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChannelDestinationsSms, TheSmsChannelIsARequestOfItsOwnWithTheMessage) {
  config::RawConfigParserNotifable doc("channels.ini");
  doc.read_string(
      "[OrangeSMS_1]\nhost = sms.example\nsender_address = tel:+1\n"
      "receiver_address = tel:+2\npassword = pw\n");
  const ChannelDestinations built =
      build_channel_destinations("OrangeSMS_1", doc.items("OrangeSMS_1"), "hello");
  ASSERT_TRUE(built.sms);
  EXPECT_TRUE(built.destinations.isEmpty());
  EXPECT_EQ(built.sms->host, "sms.example");
  EXPECT_EQ(built.sms->sender_address, "tel:+1");
  EXPECT_EQ(built.sms->receiver_address, "tel:+2");
  EXPECT_EQ(built.sms->message, "hello");
  EXPECT_TRUE(built.secrets.contains("pw"));
}

TEST(ChannelSections, ANewSectionIsNumberedAfterTheLargestOfItsType) {
  EXPECT_EQ(next_channel_section({"email_1", "email_3"}, "email"), "email_4");
  EXPECT_EQ(next_channel_section({"email_2"}, "email"), "email_3");
  EXPECT_EQ(next_channel_section({}, "slack"), "slack_1");
  EXPECT_EQ(next_channel_section({"slack_9", "email_x", "emailx_5", "email_2"}, "email"), "email_3")
      << "other types and names that are not <type>_<digits> do not count";
}

TEST(ChannelSections, OnlyExpertModeOffersTheSmsChannel) {
  const auto keys = [](bool expert) {
    QStringList offered;
    for (const ChannelType& type : offered_channel_types(expert)) offered << type.key;
    return offered;
  };
  EXPECT_EQ(keys(false), QStringList({"email", "slack", "discord", "msteams", "telegram"}));
  EXPECT_TRUE(keys(true).contains("OrangeSMS"));
}

}  // namespace
}  // namespace corvexa::eventbus
