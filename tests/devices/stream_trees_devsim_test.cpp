// The live and archive trees asking a simulated device for their lists
// through the guest API, as they do once a device is connected.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTest>
#include <QTreeWidgetItem>

#include "api/api_async_comunicator.h"
#include "core/settings.h"
#include "devices/tree_arch_stream.h"
#include "devices/tree_live_stream.h"
#include "shell/tree.h"
#include "support/devsim_fixture.h"
#include "support/test_shell_window.h"

namespace corvexa::devices {
namespace {

using shell::Tree;

// Lets the live and archive trees fetch their lists from a simulated device over real requests.
// The registry holds one device, dev1, and the status lookup reports it as connected, so
// refresh_device() is enough to make a tree send its requests. The answers arrive later through
// the event loop, which is why the tests wait for child items before they compare names.
QStringList child_texts(const QTreeWidgetItem* item) {
  QStringList texts;
  for (int i = 0; item && i < item->childCount(); ++i) texts.append(item->child(i)->text(0));
  return texts;
}

class StreamTreesDevsim : public ::testing::Test {
protected:
  void SetUp() override {
    // A port of 0 would mean the simulated device has no guest API to ask, so the test stops here
    // instead of waiting for lists in vain.
    ASSERT_GT(device_.ports().guest, 0);
    save_database(QJsonArray{QJsonObject{{"type", "device"},
                                         {"id", "dev1"},
                                         {"name", "Simulated"},
                                         {"ip", "127.0.0.1"},
                                         {"user_role", "viewer"},
                                         {"group_id", ""}}});
    window_.set_api(&api_);
  }

  api::ComunicatorHooks hooks() {
    api::ComunicatorHooks hooks;
    const api::ConnectionPorts ports = device_.ports();
    // The ports are captured by value, so the callback does not depend on the local variable once
    // hooks() has returned. An id other than dev1 has no connection.
    hooks.get_connection = [ports](const QString& id) -> std::optional<api::ConnectionPorts> {
      if (id != "dev1") return std::nullopt;
      return ports;
    };
    return hooks;
  }

  // Static, so its address can be given to the trees as a plain function without a fixture object.
  static std::optional<conn::ConnectionStatus> connected(const QString& id) {
    if (id != "dev1") return std::nullopt;
    return conn::ConnectionStatus::CONNECTED;
  }

  // The order of these members matters: api_ is initialised by hooks(), which reads the ports of
  // device_, so the device has to be constructed first.
  api::test::Device device_;
  api::ApiAsyncComunicator api_{hooks()};
  test::TestShellWindow window_;
};

TEST_F(StreamTreesDevsim, ConnectedDeviceListsItsPipelinesInTheLiveTree) {
  TreeLiveStream live(window_.services());
  live.set_status_lookup(&StreamTreesDevsim::connected);
  live.refresh_device("dev1");
  QTreeWidgetItem* item = live.tree()->find_item("device", "dev1");
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return item->childCount() > 0; }, 20000));
  EXPECT_EQ(child_texts(item), (QStringList{"entrance", "parking"}));
  EXPECT_EQ(Tree::item_record(item->child(0)).value("type").toString(), "pipeline");
  EXPECT_EQ(Tree::item_icon_name(item->child(0)), "crop_free_FILL0_wght300_GRAD0_opsz48-green.svg");
}

TEST_F(StreamTreesDevsim, ConnectedDeviceListsStreamsPipelinesAndTamperingInTheArchiveTree) {
  TreeArchStream archive(window_.services());
  archive.set_status_lookup(&StreamTreesDevsim::connected);
  archive.refresh_device("dev1");
  Tree* tree = archive.tree();
  QTreeWidgetItem* item = tree->find_item("device", "dev1");
  ASSERT_NE(item, nullptr);
  // The streams, the pipelines and the tampering flag are separate results, so the wait covers all
  // three before any text is compared.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return tree->find_item("streams", "dev1")->childCount() > 0 &&
               tree->find_item("pipelines", "dev1")->childCount() > 0 &&
               tree->find_item("tampering", "dev1") != nullptr;
      },
      20000));
  EXPECT_EQ(child_texts(tree->find_item("streams", "dev1")), (QStringList{"stream1", "stream2"}));
  EXPECT_EQ(child_texts(tree->find_item("pipelines", "dev1")),
            (QStringList{"entrance", "parking"}));
  // Tampering comes last because it is added when its own answer arrives, after the three fixed
  // children.
  EXPECT_EQ(child_texts(item),
            (QStringList{"Video streams", "Analytical pipelines", "Grafana", "Tampering"}));
}

}  // namespace
}  // namespace corvexa::devices
