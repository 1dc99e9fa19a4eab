/*
 * Runs the admin client against a simulated device and checks both the answers and the requests
 * the device recorded. Each test makes a call through await_result, which hands in a callback and
 * returns its answer as an optional, empty when none came. Many answers are optional themselves,
 * so two levels appear: the outer one says that the call answered, the inner one that the device
 * gave a result. Reports and start and stop signals gather in seen_, and faults set on the device
 * make it refuse or send garbage.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include "api/api_admin_async_comunicator.h"
#include "api/api_oper_async_comunicator.h"
#include "support/devsim_fixture.h"

namespace corvexa::api {
namespace {

using test::await_result;
using test::device_record;
using test::request_lines;

class AdminOperationsTest : public ::testing::Test {
protected:
  // A fatal failure here keeps the test body from running against a device that has no admin port.
  void SetUp() override { ASSERT_GT(device_.ports().admin, 0); }

  // alias → enabled for the users of a role, as the device lists them now.
  QMap<QString, bool> users_of(const QString& role) {
    const auto got = await_result<std::optional<QJsonArray>>(
        seen_, [&](auto callback) { admin_.users_list(callback, dev1_, role); });
    QMap<QString, bool> users;
    // No answer and a refused list both give an empty map, so a user that should be listed then
    // fails the caller's check.
    if (!got || !*got) return users;
    for (const QJsonValue& user : **got) {
      // The device must list only users of the role it was asked for.
      EXPECT_EQ(user["role"].toString(), role);
      users.insert(user["alias"].toString(), user["enabled"].toBool());
    }
    return users;
  }

  // The order of these members matters: admin_ is built from the ports of device_ and from seen_,
  // so both must be constructed before it.
  test::Device device_;
  test::Seen seen_;
  ApiAdminAsyncComunicator admin_{test::hooks_for(device_.ports(), seen_)};
  const QJsonObject dev1_ = device_record("dev1");
};

TEST_F(AdminOperationsTest, UsersAreAddedEnabledRekeyedAndDeleted) {
  const QString key(64, QLatin1Char('k'));
  using Run = std::function<void(ApiAdminAsyncComunicator::Callback<UserResult>)>;
  // One call and what must hold after it. An empty status means the device refused the call.
  struct Step {
    const char* what;
    Run run;
    std::optional<QString> status;
    std::optional<bool> listed_enabled;  // none: not listed afterwards
  };
  // The steps depend on their order, since each starts from the users the previous one left. "add
  // again" asks for a disabled user but is refused, so the user stays enabled; after "delete", the
  // last two steps find nobody to act on.
  const Step steps[] = {
      {"add enabled",
       [&](auto cb) { admin_.users_add(cb, dev1_, "cam.op", "operator", key, true); }, "OK", true},
      {"add again", [&](auto cb) { admin_.users_add(cb, dev1_, "cam.op", "operator", key, false); },
       std::nullopt, true},
      {"disable", [&](auto cb) { admin_.users_enable(cb, dev1_, "cam.op", "operator", false); },
       "OK", false},
      {"enable", [&](auto cb) { admin_.users_enable(cb, dev1_, "cam.op", "operator", true); }, "OK",
       true},
      {"change key",
       [&](auto cb) { admin_.users_change_key(cb, dev1_, "cam.op", "operator", key + "2"); }, "OK",
       true},
      {"key too short",
       [&](auto cb) { admin_.users_change_key(cb, dev1_, "cam.op", "operator", "short"); },
       std::nullopt, true},
      {"delete", [&](auto cb) { admin_.users_delete(cb, dev1_, "cam.op", "operator"); }, "OK",
       std::nullopt},
      {"delete again", [&](auto cb) { admin_.users_delete(cb, dev1_, "cam.op", "operator"); },
       std::nullopt, std::nullopt},
      {"enable unknown",
       [&](auto cb) { admin_.users_enable(cb, dev1_, "cam.op", "operator", true); }, std::nullopt,
       std::nullopt},
  };
  for (const Step& step : steps) {
    const auto got = await_result<UserResult>(seen_, step.run);
    ASSERT_TRUE(got) << step.what;
    // The alias comes back with a refusal too, so the caller can tell which user the answer is
    // about.
    EXPECT_EQ(*got, (UserResult{step.status, "cam.op"})) << step.what;
    const QMap<QString, bool> operators = users_of("operator");
    // The list is fetched anew after each step, so this checks the device's own state and not just
    // the reply.
    EXPECT_EQ(operators.contains("cam.op"), step.listed_enabled.has_value()) << step.what;
    if (step.listed_enabled) {
      EXPECT_EQ(operators.value("cam.op"), *step.listed_enabled) << step.what;
    }
  }

  // The key goes as the multipart part the device reads; the second step follows the upload.
  const QStringList lines = request_lines(device_.requests());
  const QStringList user_requests =
      lines.filter(QRegularExpression("^admin (POST|PUT|DELETE) /api/users/"));
  // Only the first three requests are compared: the upload and the enable request of "add
  // enabled", then the upload of "add again".
  EXPECT_EQ(user_requests.mid(0, 3), (QStringList{"admin POST /api/users/operator/cam.op",
                                                  "admin PUT /api/users/enable/operator/cam.op",
                                                  "admin POST /api/users/operator/cam.op"}))
      << "a refused upload sends no enable request";
  for (const QJsonObject& request : device_.requests()) {
    // The trailing slash leaves out requests for the role's list and for the enable endpoint, and
    // a deletion carries no upload. What remains are the requests that send a key.
    if (!request["path"].toString().startsWith("/api/users/operator/") ||
        request["method"].toString() == "DELETE")
      continue;
    const QJsonArray uploads = request["uploads"].toArray();
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads[0]["field"].toString(), "key_file");
    EXPECT_EQ(uploads[0]["filename"].toString(), "key_file");
    EXPECT_EQ(uploads[0]["content_type"].toString(), "text/plain");
  }
}

// The user-name rule allows blanks and "@": such a name stays one path
// segment. A name with slashes stays one too, so it reaches no other
// endpoint: the device finds no user path for it and refuses it.
TEST_F(AdminOperationsTest, UserNamesAreSentAsOnePathSegment) {
  const QString key(64, QLatin1Char('k'));
  // Put into the path unescaped, the second name would turn /api/users/operator/../enable/x into
  // /api/users/enable/x, which is another endpoint.
  const struct {
    QString name;
    bool accepted;
  } cases[] = {{"night shift@gate", true}, {"../enable/x", false}};
  for (const auto& c : cases) {
    const auto added = await_result<UserResult>(
        seen_, [&](auto cb) { admin_.users_add(cb, dev1_, c.name, "operator", key, true); });
    ASSERT_TRUE(added) << c.name.toStdString();
    EXPECT_EQ(added->status.has_value(), c.accepted) << c.name.toStdString();
    EXPECT_EQ(users_of("operator").contains(c.name), c.accepted) << c.name.toStdString();
    // A refused name was never added, so there is nothing to delete.
    if (!c.accepted) continue;
    const auto deleted = await_result<UserResult>(
        seen_, [&](auto cb) { admin_.users_delete(cb, dev1_, c.name, "operator"); });
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->status, "OK");
    EXPECT_FALSE(users_of("operator").contains(c.name));
  }
  const QStringList lines = request_lines(device_.requests());
  // The lookahead lets through enable requests for the accepted name, which begins with "night",
  // and matches any other. A match would mean that the name with slashes had reached the enable
  // endpoint.
  EXPECT_TRUE(lines.filter(QRegularExpression("/api/users/enable/(?!operator/night)")).isEmpty())
      << lines.join('\n').toStdString();
}

TEST_F(AdminOperationsTest, UsersAllGathersTheThreeRolesAndKeepsTheOnesThatAnswered) {
  // Set up on the device's admin port, this answers the operators' list with an error, while the
  // admins and viewers are still expected to arrive through it.
  test::StandIn stand_in(device_.ports().admin);
  stand_in.answer("/api/users/operator",
                  {500, "application/json", R"({"_status": "ERR", "_error": "users db locked"})"});
  // Sorting makes the comparison independent of the order in which the device lists its users. A
  // missing list gives no names.
  const auto aliases = [](const std::optional<QJsonArray>& users) {
    QStringList names;
    for (const QJsonValue& user : users.value_or(QJsonArray())) names << user["alias"].toString();
    names.sort();
    return names;
  };
  struct Case {
    const char* what;
    QJsonObject device;
    bool operators_listed;
  };
  // Both cases expect the same admins and viewers; only the operators differ, so one failed list
  // must not cost the other two.
  const Case cases[] = {
      {"every list", dev1_, true},
      {"the operators refused", stand_in.record(), false},
  };
  for (const Case& c : cases) {
    const auto got =
        await_result<UsersAll>(seen_, [&](auto callback) { admin_.users_all(callback, c.device); });
    ASSERT_TRUE(got) << c.what;
    ASSERT_TRUE(got->admins && got->viewers) << c.what;
    EXPECT_EQ(aliases(got->admins), QStringList{"aiops"}) << c.what;
    EXPECT_EQ(aliases(got->viewers), QStringList{"aigst"}) << c.what;
    EXPECT_EQ(got->operators.has_value(), c.operators_listed) << c.what;
    if (c.operators_listed) {
      EXPECT_EQ(aliases(got->operators), (QStringList{"aiusr", "night.shift"})) << c.what;
    }
  }
  // Only the second case meets the error, and it must be reported once.
  EXPECT_EQ(seen_.texts.filter(" Http status ERR error users db locked\n").size(), 1);
  // Each start needs its stop, after the refused list as well, or a busy display would never end.
  EXPECT_EQ(seen_.starts, seen_.stops);
}

TEST_F(AdminOperationsTest, NetworkFirewallAndDiscovery) {
  const auto conf = await_result<std::optional<QJsonValue>>(
      seen_, [&](auto callback) { admin_.network_conf_get(callback, dev1_); });
  ASSERT_TRUE(conf && *conf);
  ASSERT_TRUE((*conf)->isObject());
  for (const QJsonValue& interface : (*conf)->toObject())
    EXPECT_TRUE(interface.toObject().contains("inet"));

  const auto applied = await_result<std::optional<QString>>(
      seen_, [&](auto callback) { admin_.network_conf_apply(callback, dev1_); });
  ASSERT_TRUE(applied);
  EXPECT_EQ(*applied, "OK");

  // Asks the device anew on each call, so the lines before and after enabling show the change.
  // "none" stands for a missing result and is what the refused call gives further down.
  const auto ufw_first_line = [&] {
    const auto report = await_result<std::optional<QJsonValue>>(
        seen_, [&](auto callback) { admin_.network_ufw_get(callback, dev1_); });
    return report && *report ? (*report)->toString().section('\n', 0, 0) : QString("none");
  };
  EXPECT_EQ(ufw_first_line(), "Status: inactive");
  const auto enabled = await_result<StatusItems>(
      seen_, [&](auto callback) { admin_.network_ufw_enable(callback, dev1_); });
  ASSERT_TRUE(enabled);
  EXPECT_EQ(enabled->status, "OK");
  EXPECT_TRUE(enabled->items && enabled->items->toString().contains("active"));
  EXPECT_EQ(ufw_first_line(), "Status: active");

  // The camera has to stay alive during the discovery, which must find its address.
  const test::Camera camera("secret");
  const auto found = await_result<QJsonObject>(
      seen_, [&](auto callback) { admin_.onvif_discovery(callback, dev1_); });
  ASSERT_TRUE(found);
  EXPECT_EQ((*found)["_status"].toString(), "OK");
  // Other tests' cameras on this loopback may answer as well.
  EXPECT_TRUE((*found)["_items"].toArray().contains(camera.device_service()));

  // What the device sent: PUTs with the body "{}".
  for (const QJsonObject& request : device_.requests()) {
    if (request["method"].toString() != "PUT") continue;
    EXPECT_EQ(request["body_size"].toInt(), 2) << request["path"].toString().toStdString();
    EXPECT_EQ(request["content_type"].toString(), "application/json");
  }

  // Every one of them when the device refuses: its "no result" value, after a report.
  device_.set_faults(R"({"admin": {"status": 503}})");
  // Counted before the refused calls, so that earlier reports do not disturb the comparison at the
  // end.
  const int reports = int(seen_.texts.filter(" Http status ").size());
  const auto refused_conf = await_result<std::optional<QJsonValue>>(
      seen_, [&](auto callback) { admin_.network_conf_get(callback, dev1_); });
  // The call must still answer, with an empty result inside; a caller waiting for it would
  // otherwise hang.
  ASSERT_TRUE(refused_conf);
  EXPECT_FALSE(*refused_conf);
  const auto refused_apply = await_result<std::optional<QString>>(
      seen_, [&](auto callback) { admin_.network_conf_apply(callback, dev1_); });
  ASSERT_TRUE(refused_apply);
  EXPECT_FALSE(*refused_apply);
  EXPECT_EQ(ufw_first_line(), "none");
  const auto refused_enable = await_result<StatusItems>(
      seen_, [&](auto callback) { admin_.network_ufw_enable(callback, dev1_); });
  ASSERT_TRUE(refused_enable);
  EXPECT_EQ(*refused_enable, StatusItems{});
  const auto refused_discovery = await_result<QJsonObject>(
      seen_, [&](auto callback) { admin_.onvif_discovery(callback, dev1_); });
  ASSERT_TRUE(refused_discovery) << "the refusal's document is the result";
  EXPECT_TRUE(refused_discovery->contains("_error"));
  EXPECT_NE((*refused_discovery)["_status"].toString(), "OK");
  // Five calls were refused: reading the configuration, applying it, the firewall report, enabling
  // the firewall and the discovery. Each must add exactly one report.
  EXPECT_EQ(seen_.texts.filter(" Http status ").size(), reports + 5);
  device_.set_faults("{}");
}

// The camera assistant holds its buttons until these answer: a device it
// cannot reach or that answers no JSON still answers, with an empty record.
TEST_F(AdminOperationsTest, CameraCallsAnswerEmptyWhenTheDeviceGivesNoAnswer) {
  // The discovery goes through the admin client and the stream listing through this one, so both
  // are set up on the same device and the same seen_.
  ApiOperAsyncComunicator oper{test::hooks_for(device_.ports(), seen_)};
  struct Case {
    const char* name;
    const char* faults;
    QJsonObject device;
  };
  // The first case uses a record for a device that is not connected; the second reaches the device
  // but gets garbage from both of its interfaces.
  const Case cases[] = {
      {"not connected", "{}", device_record("nobody")},
      {"no JSON", R"({"admin": {"garbage": true}, "oper": {"garbage": true}})", dev1_},
  };
  // A real camera gives the listing a valid address and login, so an empty answer comes from the
  // device and not from a missing camera.
  const test::Camera camera("secret");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device_.set_faults(c.faults);
    const auto found = await_result<QJsonObject>(
        seen_, [&](auto callback) { admin_.onvif_discovery(callback, c.device); });
    ASSERT_TRUE(found) << "the discovery gave no answer";
    // The answer is an empty object, unlike a refusal with a JSON body, where that body is the
    // result.
    EXPECT_EQ(*found, QJsonObject{});
    const auto listed = await_result<QJsonObject>(seen_, [&](auto callback) {
      oper.camera_streams(callback, c.device, camera.address(), "admin", "secret");
    });
    ASSERT_TRUE(listed) << "the listing gave no answer";
    EXPECT_EQ(*listed, QJsonObject{});
  }
  device_.set_faults("{}");
}

TEST_F(AdminOperationsTest, ServicesAreListedAndActedOnAtOnce) {
  const auto list = await_result<QJsonValue>(
      seen_, [&](auto callback) { admin_.services_list(callback, dev1_); });
  ASSERT_TRUE(list && list->isObject());
  EXPECT_EQ(list->toObject()["ai-deepstream@entrance"].toString(), "active");

  // One action, the command its output must name, and the state the service must be in afterwards.
  struct Case {
    const char* service;
    const char* action;
    const char* cmd;  // of the immediate output; nullptr: refused
    const char* active_after;
  };
  // The stop comes before the start, so the service ends up active again, which the long status
  // below relies on.
  const Case cases[] = {
      {"ai-deepstream@entrance", "stop", "systemctl stop ai-deepstream@entrance", "inactive"},
      {"ai-deepstream@entrance", "start", "systemctl start ai-deepstream@entrance", "active"},
      {"no-such-unit", "restart", nullptr, "unknown"},
  };
  for (const Case& c : cases) {
    const auto done = await_result<QJsonValue>(seen_, [&](auto callback) {
      admin_.service_action_with_output(callback, dev1_, c.service, c.action);
    });
    ASSERT_TRUE(done) << c.service << " " << c.action;
    if (c.cmd) {
      EXPECT_EQ(done->toObject()["cmd"].toString(), c.cmd);
    } else {
      // A refusal arrives as the body's text instead of an object, so the message is searched for
      // in the string.
      EXPECT_TRUE(done->toString().contains("Cannot restart unknown service")) << "the body";
    }
    // The state is read with a separate call, which shows that the action took effect on the
    // device. A unit it does not know reads as "unknown".
    const auto status = await_result<ServiceStatus>(
        seen_, [&](auto callback) { admin_.service_status(callback, dev1_, c.service); });
    ASSERT_TRUE(status);
    EXPECT_EQ(status->active, c.active_after) << c.service << " " << c.action;
  }
  // The pattern keeps only the action requests and drops the status calls in between. Comparing
  // the whole list shows that each action was sent once, in order, even the refused one.
  const QStringList actions =
      request_lines(device_.requests())
          .filter(QRegularExpression("^admin \\w+ /api/services/[^/]+/(stop|start|restart)$"));
  EXPECT_EQ(actions, (QStringList{"admin PUT /api/services/ai-deepstream@entrance/stop",
                                  "admin PUT /api/services/ai-deepstream@entrance/start",
                                  "admin PUT /api/services/no-such-unit/restart"}));

  const auto long_status = await_result<QString>(seen_, [&](auto callback) {
    admin_.service_status_long(callback, dev1_, "ai-deepstream@entrance");
  });
  ASSERT_TRUE(long_status);
  EXPECT_TRUE(long_status->contains("Active: active (running)")) << long_status->toStdString();

  device_.set_faults(R"({"admin": {"status": 500}})");
  const auto refused_list = await_result<QJsonValue>(
      seen_, [&](auto callback) { admin_.services_list(callback, dev1_); });
  // A refused list is a string where a good one is an object, so a caller can tell them apart by
  // type. The text must still parse as the device's error document.
  ASSERT_TRUE(refused_list && refused_list->isString()) << "the body as text";
  EXPECT_TRUE(
      QJsonDocument::fromJson(refused_list->toString().toUtf8()).object().contains("_error"));
  device_.set_faults("{}");
}

}  // namespace
}  // namespace corvexa::api
