// The device tree with a large registry: 1,000 devices in 100 nested groups.
// Times building the tree from database.json, one keystroke in its search box
// re-filtering the tree, and a theme switch while the full tree is shown, and
// prints the median of each against its target.
//
// Runs offscreen with a private HOME: QT_QPA_PLATFORM=offscreen ./bench/device_tree_bench

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "core/device_registry.h"
#include "core/settings.h"
#include "devices/tree_settings.h"
#include "shell/theme.h"
#include "shell/tree.h"

namespace {

constexpr int GROUPS = 100;
constexpr int DEVICES = 1000;
constexpr int RUNS = 15;

// Ten top-level groups, each the head of a chain ten groups deep; the
// devices are spread evenly over all groups.
QJsonArray make_registry() {
  QJsonArray registry;
  for (int g = 0; g < GROUPS; ++g) {
    const QString parent = g < 10 ? QString() : QStringLiteral("group-%1").arg(g - 10);
    registry.append(QJsonObject{{"type", "group"},
                                {"id", QStringLiteral("group-%1").arg(g)},
                                {"name", QStringLiteral("Group %1").arg(g)},
                                {"group_id", parent},
                                {"group_name", ""},
                                {"expanded", g % 2 == 0}});
  }
  for (int d = 0; d < DEVICES; ++d)
    registry.append(QJsonObject{{"type", "device"},
                                {"id", QStringLiteral("device-%1").arg(d)},
                                {"name", QStringLiteral("camera-%1").arg(d)},
                                {"ip", QStringLiteral("10.20.%1.%2").arg(d / 250).arg(d % 250 + 1)},
                                {"user_role", "operator"},
                                {"key", "/keys/operator.id"},
                                {"auto_reconnect", false},
                                {"group_id", QStringLiteral("group-%1").arg(d % GROUPS)},
                                {"group_name", ""}});
  return registry;
}

double median_ms(const std::function<void()>& run, int runs = RUNS) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer timer;
    timer.start();
    run();
    times.push_back(timer.nsecsElapsed() / 1e6);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void report(const char* what, double median, double target) {
  std::printf("%-48s median %8.2f ms  (target < %4.0f ms)  %s\n", what, median, target,
              median < target ? "OK" : "OVER TARGET");
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  corvexa::shell::set_app_theme(corvexa::shell::THEME_DARK);
  corvexa::save_database(make_registry());
  std::printf("registry: %d devices in %d nested groups, %d runs each\n", DEVICES, GROUPS, RUNS);

  // Building: the constructor reads database.json and builds everything.
  // A registry object of its own each time, so its file is parsed each time too.
  const double construct = median_ms([] {
    corvexa::DeviceRegistry registry;
    corvexa::shell::AppServices services;
    services.registry = &registry;
    corvexa::devices::TreeSettings tree(services);
    QCoreApplication::processEvents();
  });
  report("build tree (construct from database.json)", construct, 200);

  corvexa::DeviceRegistry registry;
  corvexa::shell::AppServices services;
  services.registry = &registry;
  corvexa::devices::TreeSettings tree(services);
  tree.resize(500, 900);
  tree.show();
  QCoreApplication::processEvents();
  const double rebuild = median_ms([&] {
    tree.repopulate_tree();
    QCoreApplication::processEvents();
  });
  report("rebuild shown tree (repopulate_tree)", rebuild, 200);

  // One keystroke: the search text grows by one character, as when typing.
  QLineEdit* search = tree.tree_widget()->search_box();
  const QStringList texts{"c",       "ca",      "cam",      "came",      "camer",
                          "camera",  "camera-", "camera-9", "camera-99", "camera-9",
                          "camera-", "camera",  "camer",    "came",      "cam"};
  int step = 0;
  const double keystroke = median_ms([&] {
    search->setText(texts[step++ % texts.size()]);
    QCoreApplication::processEvents();
  });
  report("search keystroke re-filtering", keystroke, 30);
  search->clear();
  QCoreApplication::processEvents();

  int theme = 0;
  const double theme_switch = median_ms(
      [&] {
        corvexa::shell::set_app_theme(++theme % 2 ? corvexa::shell::THEME_LIGHT
                                                  : corvexa::shell::THEME_DARK);
        QCoreApplication::processEvents();
      },
      11);
  report("theme switch with the full tree shown", theme_switch, 500);

  // Sanity: the tree holds what was timed.
  int devices = 0;
  for (QTreeWidgetItemIterator it(tree.tree()); *it; ++it)
    devices += corvexa::shell::Tree::item_record(*it).value("type").toString() == "device";
  std::printf("items checked: %d device items in the tree\n", devices);
  return devices == DEVICES ? 0 : 1;
}
