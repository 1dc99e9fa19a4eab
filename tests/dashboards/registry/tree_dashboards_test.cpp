// The dashboards tree in a small main window: what it lists and how, that it
// follows the registry when the main window announces a change or the theme
// changes, opening a dashboard once, and the three answers of "Delete
// dashboard" (also for a dashboard renamed while open).

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTreeWidgetItem>

#include "core/resource_names.h"
#include "dashboards/registry/dashboard_manager.h"
#include "dashboards/registry/dashboard_types.h"
#include "dashboards/registry/dashboards_local_dir.h"
#include "dashboards/registry/tree_dashboards.h"
#include "shell/main_area.h"
#include "shell/main_area_window.h"
#include "shell/theme.h"
#include "shell/tree.h"
#include "shell/window_openers.h"
#include "support/test_shell_window.h"

namespace corvexa::dashboards {

// Stands in for the alerts dashboard window: the class name (without its
// namespace) is what the openers look for.
namespace stand_in {
// A class with Q_OBJECT inside a .cpp file needs its generated code included by hand, which is why
// the file ends with tree_dashboards_test.moc. Without that include the class's meta-object is
// undefined and the program does not link.
class AlertsDashboardMainWidget : public shell::MainAreaWindow {
  Q_OBJECT
public:
  AlertsDashboardMainWidget(const QJsonObject& config, const QString& icon)
      : MainAreaWindow(config, icon) {
    set_window_name(config.value("d_name").toString());
    // Called from this constructor, not left to the base one: while MainAreaWindow is still being
    // constructed, a virtual call would not reach the overrides below.
    build();
  }

protected:
  QWidget* get_main_area_widget() override { return new QLabel("dashboard"); }
  // The candidate comes from the config's alerts identity and the window class alone, with no
  // counter or random part added here.
  double create_unique_id() override {
    return shell::unique_id_candidate(shell::alerts_dashboard_identity(config()), window_class());
  }
};
}  // namespace stand_in

namespace {

const QString ALERTS = ALERTS_DASHBOARD_TYPE;

// One dialog the tree asked for, as the recorders in options() saw it. default_button stays
// NoButton for "information" and "warning", whose callbacks are given no default button.
struct Dialog {
  QString kind;
  QString title;
  QString text;
  QMessageBox::StandardButton default_button = QMessageBox::NoButton;
};

// Each test runs a real tree against a registry in its own temporary folder. Dialogs go to
// recorders instead of the screen, so a test sets answer_ first, acts on the tree, then reads
// dialogs_.
class TreeDashboardsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    // Set before the tree is built, so that the tree reads its dashboards from the temporary
    // folder from the start.
    LocalConfigDir::set_dashboards_root(root_.path() + "/dashboards");
    // The theme is application-wide and some tests switch it to light or contrast. Starting from
    // dark undoes what an earlier test left and makes those switches real changes.
    shell::set_app_theme(shell::THEME_DARK);
    // Registered before a test can double-click: the window for an alerts dashboard is made by
    // this factory.
    shell::register_window_class(
        shell::ALERTS_DASHBOARD_WINDOW_CLASS,
        [](const shell::AppServices&, const QJsonObject& config, const QString& icon) {
          return new stand_in::AlertsDashboardMainWidget(config, icon);
        });
    area_ = new shell::MainArea(&shell_);
    shell_.set_main_area(area_);
    // The window takes ownership of its central widget, so area_ is a plain pointer that is not
    // deleted here.
    shell_.setCentralWidget(area_);
    shell_.show();
    tree_ = std::make_unique<TreeDashboards>(shell_.services(), nullptr, options());
    tree_->show();
  }
  // The tree goes first, while the shell whose services it was given still exists. The root is
  // then cleared, because root_ deletes its folder when the fixture is destroyed.
  void TearDown() override {
    tree_.reset();
    LocalConfigDir::set_dashboards_root({});
  }

  // The callbacks capture the fixture, so the tree must not outlive it. answer_ is read when the
  // question is asked, not here, so a test can still set it after SetUp().
  TreeDashboardsOptions options() {
    TreeDashboardsOptions options;
    options.dialogs.question = [this](QWidget*, const QString& title, const QString& text,
                                      QMessageBox::StandardButtons,
                                      QMessageBox::StandardButton default_button) {
      dialogs_.append({"question", title, text, default_button});
      return answer_;
    };
    options.dialogs.information = [this](QWidget*, const QString& title, const QString& text) {
      dialogs_.append({"information", title, text});
    };
    options.dialogs.warning = [this](QWidget*, const QString& title, const QString& text) {
      dialogs_.append({"warning", title, text});
    };
    return options;
  }

  QTreeWidget* view() const { return tree_->tree()->tree(); }
  // Looked up afresh on each call, because a rebuild may replace the items. Calling it on an empty
  // tree gives null, which the helpers below do not check for.
  QTreeWidgetItem* alerts_item() const { return view()->topLevelItem(0); }
  // Keeps the order shown in the tree, so comparing the list checks the sorting too.
  QStringList dashboard_names() const {
    QStringList names;
    for (int i = 0; i < alerts_item()->childCount(); ++i)
      names.append(alerts_item()->child(i)->text(0));
    return names;
  }
  // Null when no dashboard has the name, which is how DeleteTest sees that one is gone. With equal
  // names the first match wins.
  QTreeWidgetItem* dashboard_item(const QString& name) const {
    for (int i = 0; i < alerts_item()->childCount(); ++i)
      if (alerts_item()->child(i)->text(0) == name) return alerts_item()->child(i);
    return nullptr;
  }
  // Triggering the action runs the deletion before this returns, so item may be dangling
  // afterwards and is not used again. A failed ASSERT leaves only this helper, not the calling
  // test.
  void delete_from_menu(const QString& name) {
    QTreeWidgetItem* item = dashboard_item(name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    std::unique_ptr<QMenu> menu(tree_->build_context_menu(item));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().at(0)->text(), "Delete dashboard");
    menu->actions().at(0)->trigger();
  }
  void double_click(const QString& name) {
    QTreeWidgetItem* item = dashboard_item(name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    // Emits the view's signal directly, so the test depends neither on item positions nor on mouse
    // timing.
    Q_EMIT view()->itemDoubleClicked(item, 0);
  }
  // Creating the instance does not update the tree by itself; the announcement does. The returned
  // id is also the name of the dashboard's folder.
  QString save_as_new(const QString& name) {
    const QString id = DashboardManager::create_new_dashboard_instance(ALERTS, name);
    DashboardManager::global_notify_dashboard_changed(ALERTS, id);
    return id;
  }
  int open_windows() const { return int(area_->get_all_widgets().size()); }

  // Members are destroyed in reverse order, so the folder outlives the shell and everything in it.
  QTemporaryDir root_;
  test::TestShellWindow shell_;
  shell::MainArea* area_ = nullptr;
  std::unique_ptr<TreeDashboards> tree_;
  QList<Dialog> dialogs_;
  QMessageBox::StandardButton answer_ = QMessageBox::No;
};

TEST_F(TreeDashboardsTest, ListsEachTypeWithItsDefaultDashboardExpanded) {
  ASSERT_EQ(view()->topLevelItemCount(), 1);
  EXPECT_EQ(alerts_item()->text(0), "Alerts");
  EXPECT_EQ(shell::Tree::item_icon_name(alerts_item()), ALERT_DASHBOARD_ICON);
  ASSERT_EQ(alerts_item()->childCount(), 1);
  QTreeWidgetItem* item = alerts_item()->child(0);
  EXPECT_EQ(item->text(0), "Default alerts dashboard");
  EXPECT_EQ(shell::Tree::item_icon_name(item), ALERT_DASHBOARD_ICON);
  EXPECT_EQ(shell::Tree::item_record(item), (QJsonObject{{"d_type", "alerts"},
                                                         {"d_instance", "default"},
                                                         {"d_name", "Default alerts dashboard"}}));
  EXPECT_TRUE(alerts_item()->isExpanded());
  // A type stands out from its dashboards by a font one point larger.
  EXPECT_EQ(alerts_item()->font(0).pointSizeF(), item->font(0).pointSizeF() + 1);
}

TEST_F(TreeDashboardsTest, SavedAsNewIsListedAtOnceSortedByName) {
  save_as_new("Yard");
  save_as_new("apron");
  save_as_new("Zebra crossing");
  // The order ignores case: by character code "apron" would come last, after "Zebra crossing".
  EXPECT_EQ(dashboard_names(),
            (QStringList{"apron", "Default alerts dashboard", "Yard", "Zebra crossing"}));
  EXPECT_TRUE(alerts_item()->isExpanded());
}

TEST_F(TreeDashboardsTest, ThemeChangeRebuildsFromTheRegistry) {
  // Made without an announcement: only the rebuild for the theme shows it.
  DashboardManager::create_new_dashboard_instance(ALERTS, "Quiet");
  // Still one entry, which proves the tree has not noticed the new dashboard before the theme
  // changes.
  ASSERT_EQ(dashboard_names().size(), 1);
  shell::set_app_theme(shell::THEME_LIGHT);
  EXPECT_EQ(dashboard_names(), (QStringList{"Default alerts dashboard", "Quiet"}));
}

TEST_F(TreeDashboardsTest, RenamedDefaultKeepsItsNameAfterTheTreeIsRebuilt) {
  DashboardManager manager(ALERTS, DEFAULT_INSTANCE);
  config::RawConfigParserNotifable* document = manager.get_configuration();
  ASSERT_NE(document, nullptr);
  document->set("DEFAULT", "name", "Main gate");
  // set() changes the value and notify_changed() announces it; the new name is expected in the
  // tree straight after.
  document->notify_changed("DEFAULT", nullptr);
  EXPECT_EQ(dashboard_names(), QStringList{"Main gate"});

  // Rebuilds twice, directly and through a theme change. A tree that filled in the built-in
  // default label would lose "Main gate" here.
  tree_->repopulate_tree();
  shell::set_app_theme(shell::THEME_CONTRAST);
  EXPECT_EQ(dashboard_names(), QStringList{"Main gate"});
  // Renaming changes the label only; the instance is still "default".
  EXPECT_EQ(shell::Tree::item_record(dashboard_item("Main gate")).value("d_instance"), "default");
}

TEST_F(TreeDashboardsTest, DoubleClickOpensTheDashboardOnce) {
  save_as_new("Yard");
  double_click("Yard");
  double_click("Yard");
  ASSERT_EQ(open_windows(), 1);
  const shell::MainAreaWindow* window = area_->get_all_widgets().first();
  EXPECT_EQ(window->window_class(), shell::ALERTS_DASHBOARD_WINDOW_CLASS);
  // The item's record is handed on as the window's config unchanged.
  EXPECT_EQ(window->config(), shell::Tree::item_record(dashboard_item("Yard")));
}

struct DeleteCase {
  const char* name;
  const char* dashboard;  // "default" for the default one
  bool open_first;
  QMessageBox::StandardButton answer;
  const char* dialog_kind;
  const char* dialog_text;
  bool deleted;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in reports, instead
// of the bytes of the struct.
void PrintTo(const DeleteCase& row, std::ostream* out) { *out << row.name; }

// TreeDashboardsTest already derives from Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class DeleteTest : public TreeDashboardsTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteTest, AsksOrRefusesAndDeletesOnlyOnYes) {
  const DeleteCase& c = GetParam();
  const bool is_default = QString(c.dashboard) == "default";
  const QString name = is_default ? QString("Default alerts dashboard") : QString(c.dashboard);
  // The default dashboard is listed without being created; any other has to be saved first to have
  // an item and a folder.
  const QString id = is_default ? QString(DEFAULT_INSTANCE) : save_as_new(name);
  if (c.open_first) double_click(name);
  answer_ = c.answer;

  delete_from_menu(name);
  // Exactly one dialog: a refusal must not be followed by the question.
  ASSERT_EQ(dialogs_.size(), 1);
  EXPECT_EQ(dialogs_[0].kind, c.dialog_kind);
  EXPECT_EQ(dialogs_[0].title, "Delete request");
  EXPECT_EQ(dialogs_[0].text, c.dialog_text);
  // The default button is No, so pressing Enter by habit deletes nothing.
  if (dialogs_[0].kind == "question") {
    EXPECT_EQ(dialogs_[0].default_button, QMessageBox::No);
  }
  // Checks the tree and the disk separately, since an item could vanish while its folder stays, or
  // the reverse.
  EXPECT_EQ(dashboard_item(name) == nullptr, c.deleted);
  EXPECT_EQ(QDir(LocalConfigDir::dashboards_folder(ALERTS) + '/' + id).exists(), !c.deleted);
}

// Both refused rows answer Yes on purpose: if the question were asked after all, the dashboard
// would be deleted and the row would fail.
INSTANTIATE_TEST_SUITE_P(
    Answers, DeleteTest,
    ::testing::Values(DeleteCase{"default_refused", "default", false, QMessageBox::Yes, "warning",
                                 "Default dashboard cannot be deleted: Default alerts dashboard",
                                 false},
                      DeleteCase{"open_refused", "Yard", true, QMessageBox::Yes, "information",
                                 "Please close dashboard first: Yard", false},
                      DeleteCase{"answered_no", "Yard", false, QMessageBox::No, "question",
                                 "Really delete dashboard: Yard?", false},
                      DeleteCase{"answered_yes", "Yard", false, QMessageBox::Yes, "question",
                                 "Really delete dashboard: Yard?", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TreeDashboardsTest, DashboardRenamedWhileOpenStillCannotBeDeleted) {
  const QString id = save_as_new("Yard");
  double_click("Yard");
  ASSERT_EQ(open_windows(), 1);
  DashboardManager manager(ALERTS, id);
  // The open window was given "Yard" in its config while the tree now says "Back yard", so a check
  // for open windows that compared names would miss it.
  manager.get_configuration()->set("DEFAULT", "name", "Back yard");
  manager.get_configuration()->notify_changed("DEFAULT", nullptr);
  answer_ = QMessageBox::Yes;

  delete_from_menu("Back yard");
  ASSERT_EQ(dialogs_.size(), 1);
  EXPECT_EQ(dialogs_[0].text, "Please close dashboard first: Back yard");
  EXPECT_TRUE(QDir(LocalConfigDir::dashboards_folder(ALERTS) + '/' + id).exists());
}

TEST_F(TreeDashboardsTest, TypeItemsHaveNoContextMenu) {
  EXPECT_EQ(tree_->build_context_menu(alerts_item()), nullptr);
}

}  // namespace
}  // namespace corvexa::dashboards

#include "tree_dashboards_test.moc"
