// The help system: engines rebuilt from scratch with every collection found,
// links from embedded pages into the help window or the desktop's browser,
// the help window's contents selection and quick highlight, and the welcome
// tab's opening and quick steps.

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QVBoxLayout>

#include "core/resource_names.h"
#include "core/settings.h"
#include "shell/detachable_tab_widget.h"
#include "shell/help_browser.h"
#include "shell/help_engine.h"
#include "shell/help_shortcut.h"
#include "shell/help_window.h"
#include "shell/left_navigation.h"
#include "shell/main_area.h"
#include "shell/main_area_window.h"
#include "shell/version_check_widget.h"
#include "shell/welcome_window.h"
#include "shell/window_openers.h"
#include "support/log_capture.h"
#include "support/temp_home.h"
#include "support/test_shell_window.h"

namespace corvexa::help_test {

using test::LogCapture;

using shell::help_source;

// The compiled collection of this build (the tests run in the build folder).
QString built_collection() { return QDir("help").absoluteFilePath("corvexa.qch"); }

// The first engine lives in an inner block so that it is destroyed before the leftovers are
// planted. That also shows how the main engine pointer behaves: it points at the engine while that
// exists and is null again once it is gone.
TEST(HelpEngine, EveryStartRebuildsTheCacheFromScratch) {
  const QString cache = get_settings_path("help_cache_main");
  {
    std::unique_ptr<QHelpEngine> first(shell::create_help_engine(shell::HELP_ENGINE_MAIN));
    EXPECT_EQ(shell::main_help_engine(), first.get());
    EXPECT_TRUE(first->registeredDocumentations().contains(shell::HELP_NAMESPACE));
  }
  EXPECT_EQ(shell::main_help_engine(), nullptr);
  // What a crashed or older run may have left behind.
  ASSERT_TRUE(test::write_file(cache + "/stale/leftover.txt", "old"));
  // Plain text under a collection's file name. The second start has to come up with a working
  // registration although this lies in its cache folder.
  ASSERT_TRUE(test::write_file(cache + "/qthelp.qhc", "not a collection"));

  std::unique_ptr<QHelpEngine> second(shell::create_help_engine(shell::HELP_ENGINE_MAIN));
  EXPECT_FALSE(QFileInfo::exists(cache + "/stale"));
  // Compared as a whole list and not with contains(), so a namespace left over from the first
  // start or registered twice would fail here too.
  EXPECT_EQ(second->registeredDocumentations(), QStringList{shell::HELP_NAMESPACE});
  EXPECT_EQ(shell::main_help_engine(), second.get());
  // Reading a page goes one step further than the list of namespaces: it shows that the new
  // registration leads to real content.
  EXPECT_TRUE(second->fileData(help_source(shell::HELP_WELCOME)).contains("<h1>Welcome</h1>"));
}

TEST(HelpEngine, OtherInstancesKeepTheirOwnCacheAndAreNotTheMainEngine) {
  std::unique_ptr<QHelpEngine> main(shell::create_help_engine(shell::HELP_ENGINE_MAIN));
  // Created after the main engine on purpose. If every new engine took over the main engine
  // pointer, the check below would find this one instead.
  std::unique_ptr<QHelpEngine> window(shell::create_help_engine(shell::HELP_ENGINE_WINDOW));
  EXPECT_EQ(shell::main_help_engine(), main.get());
  // absolutePath() of the collection file gives the folder it lies in, which must be the cache
  // folder named after this instance, here help_cache_hwindow. A shared folder would let one
  // engine's rebuild pull the files away from under the other.
  EXPECT_EQ(QFileInfo(window->collectionFile()).absolutePath(),
            QFileInfo(get_settings_path("help_cache_hwindow")).absoluteFilePath());
  EXPECT_TRUE(window->registeredDocumentations().contains(shell::HELP_NAMESPACE));
}

// The folder holds one file that is no collection and two copies of the real one at different
// depths. Both copies carry the same namespace, so exactly one of them may be registered, and the
// broken file must not keep the engine from reaching them.
TEST(HelpEngine, BrokenCollectionIsSkippedAndDuplicatesRegisterOnce) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString broken = folder.filePath("a/broken.qch");
  ASSERT_TRUE(test::write_file(broken, "this is no help collection"));
  ASSERT_TRUE(QDir().mkpath(folder.filePath("b/c")));
  // QFile::copy() returns false when the source does not exist, so the test ends here if the
  // collection was not built or the working directory is not the build folder.
  ASSERT_TRUE(QFile::copy(built_collection(), folder.filePath("b/c/corvexa.qch")));
  ASSERT_TRUE(QFile::copy(built_collection(), folder.filePath("b/copy.qch")));

  // The capture has to exist before the engine does, because the messages checked below are
  // written while the engine is being created.
  LogCapture log;
  std::unique_ptr<QHelpEngine> engine(
      shell::create_help_engine("probe", nullptr, {folder.path(), folder.filePath("missing")}));
  // The second search folder, "missing", is never created. The engine still has to come up with
  // the one namespace from the first folder.
  EXPECT_EQ(engine->registeredDocumentations(), QStringList{shell::HELP_NAMESPACE});
  EXPECT_TRUE(log.messages(nullptr, QtWarningMsg)
                  .contains(QStringLiteral("Help registration %1 failed!").arg(broken)))
      << log.messages(nullptr, QtWarningMsg).join('\n').toStdString();
  // count() on the list counts entries equal to the whole text. Two copies were found, yet one
  // registration message is expected, so the second copy is dropped before it is announced.
  EXPECT_EQ(
      log.messages(nullptr, QtInfoMsg).count("Registering help documentation com.corvexa.console"),
      1);
}

// Ties the key constants to the pages that are really packed into the collection. A key that is
// renamed, or a page left out of the build, shows up here by its key. A new key has to be added to
// the list by hand to be covered.
TEST(HelpEngine, EveryHelpKeyHasAPageInTheCollection) {
  const char* keys[] = {shell::HELP_INDEX,
                        shell::HELP_WELCOME,
                        shell::HELP_SYSTEM_USERS,
                        shell::HELP_SYSTEM_NETWORK,
                        shell::HELP_SYSTEM_SERVICES,
                        shell::HELP_SYSTEM_VIDEO,
                        shell::HELP_SYSTEM_PIPELINES,
                        shell::HELP_SYSTEM_PIPELINES_ANALYTICS,
                        shell::HELP_SYSTEM_PIPELINES_MODEL,
                        shell::HELP_ARCHIVE_VIDEO,
                        shell::HELP_LIVE_VIDEO,
                        shell::HELP_ONLINE_INVENTORY,
                        shell::HELP_ONLINE_INVENTORY_CUSTOMER_DATA,
                        shell::HELP_CONNECTION,
                        shell::HELP_SYSTEM_EVENTBUS_NOTIFICATIONS,
                        shell::HELP_SYSTEM_EVENTBUS_ALERTS,
                        shell::HELP_IMAGE_TOOL,
                        shell::HELP_IMAGE_TOOL_CODEFORMER,
                        shell::HELP_ALERTS_DASHBOARD,
                        shell::HELP_TAMPERING};
  std::unique_ptr<QHelpEngine> engine(shell::create_help_engine(shell::HELP_ENGINE_MAIN));
  for (const char* key : keys) {
    const QUrl page = help_source(key);
    EXPECT_EQ(page.toString(), QStringLiteral("qthelp://com.corvexa.console/doc/%1.html").arg(key));
    // For a page that is not in the collection fileData() gives empty data, so the search for the
    // closing tag fails. The last check of this test relies on the same behaviour.
    EXPECT_TRUE(engine->fileData(page).contains("</html>")) << key;
  }
  EXPECT_TRUE(engine->fileData(help_source("no_such_page")).isEmpty());
}

TEST(HelpEngine, WebAddressesAreHttpAndHttpsInAnyCase) {
  EXPECT_TRUE(shell::is_web_address(QUrl("https://example.test/a")));
  EXPECT_TRUE(shell::is_web_address(QUrl("HTTP://example.test/a")));
  EXPECT_FALSE(shell::is_web_address(QUrl("qthelp://com.corvexa.console/doc/index.html")));
  EXPECT_FALSE(shell::is_web_address(QUrl("ftp://example.test/a")));
  EXPECT_FALSE(shell::is_web_address(QUrl("index.html")));
}

// Receives what would go to the desktop's browser.
class UrlCatcher : public QObject {
  Q_OBJECT
public:
  explicit UrlCatcher(const char* scheme) : scheme_(scheme) {
    // Handlers are registered per scheme for the whole process, and the slot is looked up by its
    // name as text. Renaming open() or changing its QUrl argument would still compile but no
    // address would arrive any more.
    QDesktopServices::setUrlHandler(scheme_, this, "open");
  }
  // Without this the process would keep a handler pointing at a destroyed object, and the next
  // test that opens an address of this scheme would call into it.
  ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(scheme_); }
  QList<QUrl> urls;
public Q_SLOTS:
  // Keeps the addresses in the order they came, so a test can compare the whole list and notice a
  // link that was opened twice.
  void open(const QUrl& url) { urls.append(url); }

private:
  // Kept so that the destructor releases the same scheme the constructor claimed.
  QString scheme_;
};

// A main window with a main area, a left navigation and the main help engine.
class HelpShell : public ::testing::Test {
protected:
  // Runs before each test. The address for the version check is set first, before any welcome tab
  // can exist, and the main engine is created before any page is shown, because embedded pages
  // read their content from it.
  void SetUp() override {
    // The welcome tab's version check asks a closed loopback port.
    set_settings_ui_value(shell::VERSION_BASE_ADDRESS_KEY, "http://127.0.0.1:9");
    shell::register_help_window_class();
    engine_.reset(shell::create_help_engine(shell::HELP_ENGINE_MAIN));
    area_ = new shell::MainArea(&shell_);
    navigation_ = new shell::LeftNavigation(&shell_);
    shell_.set_main_area(area_);
    shell_.set_left_navigation(navigation_);
    shell_.setCentralWidget(area_);
    shell_.resize(1200, 800);
    shell_.show();
  }
  // Closes the windows while the shell and the main engine still exist. The members are destroyed
  // only after this, so no open window is left to outlive the engine.
  void TearDown() override { area_->close_all_widgets(); }

  template <typename Window>
  QList<Window*> windows_of() const {
    // Keeps the order of get_all_widgets() and leaves out windows of other kinds. The list is
    // empty when there is none, which is why callers use value(0) and check for null, or check the
    // size before first().
    QList<Window*> found;
    for (shell::MainAreaWindow* window : area_->get_all_widgets())
      if (auto* typed = qobject_cast<Window*>(window)) found.append(typed);
    return found;
  }

  // Clicks the link whose text is `anchor_text` in the browser, as a user would.
  static void click_link(QTextBrowser* browser, const QString& anchor_text) {
    QTextDocument* document = browser->document();
    const QTextCursor found = document->find(anchor_text);
    // A failed ASSERT returns from this helper only, and the calling test goes on. It also needs a
    // function returning void, so the helper cannot hand back a result.
    ASSERT_FALSE(found.isNull()) << anchor_text.toStdString();
    QTextCursor inside(document);
    // One character into the link text. For "Devices and connections" the caret stands between D
    // and e, so the point taken from it lies within the link and not on its edge, where anchorAt()
    // could miss it.
    inside.setPosition(found.selectionStart() + 1);
    browser->ensureCursorVisible();
    browser->setTextCursor(inside);
    // Scrolls to the caret's new place. This must come before the point is computed, since
    // cursorRect() gives viewport coordinates and scrolling afterwards would leave the click on
    // other text.
    browser->ensureCursorVisible();
    const QPoint point = browser->cursorRect(inside).center();
    // The text may be found where it is no link. A click there would do nothing, and the test
    // would fail later with a far less helpful message.
    ASSERT_FALSE(browser->anchorAt(point).isEmpty())
        << "no link under " << anchor_text.toStdString();
    // The click goes to the viewport, since that is the widget of a scroll area that receives the
    // mouse, and the point is in its coordinates.
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, point);
  }

  test::TestShellWindow shell_;
  // Owns the engine. It is declared after shell_ and so destroyed before it; windows showing pages
  // from this engine have to be closed by then.
  std::unique_ptr<QHelpEngine> engine_;
  shell::MainArea* area_ = nullptr;
  shell::LeftNavigation* navigation_ = nullptr;
};

TEST_F(HelpShell, EmbeddedPageShowsItsKeyFromTheMainEngine) {
  shell::HelpBrowserStyled panel(shell::HELP_CONNECTION);
  EXPECT_EQ(panel.browser()->source(), help_source(shell::HELP_CONNECTION));
  EXPECT_TRUE(panel.browser()->toPlainText().startsWith("Devices and connections"));
  // With openLinks() off the browser does not load a clicked link itself. The tests below depend
  // on this: the panel keeps its page while the link goes to the help window or the desktop.
  EXPECT_FALSE(panel.browser()->openLinks());
}

TEST_F(HelpShell, HelpLinkOpensTheHelpWindowOnThePageWithItsEntrySelected) {
  shell::HelpBrowserStyled panel(shell::HELP_INDEX);
  panel.resize(600, 800);
  panel.show();
  // Waits for the window to be on screen, so that the text is laid out at its final width before
  // the link's position is taken.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  QSignalSpy link_clicked(&shell_, &shell::ShellWindow::help_link_clicked);
  click_link(panel.browser(), "Devices and connections");
  // wait() is true only for a signal that comes after it was called. The link is thus expected to
  // be announced later from the event loop and not inside the click itself.
  ASSERT_TRUE(link_clicked.wait(2000));
  const QUrl target = help_source(shell::HELP_CONNECTION);
  EXPECT_EQ(link_clicked.first().first().toUrl(), target);
  // The panel itself stays where it was.
  EXPECT_EQ(panel.browser()->source(), help_source(shell::HELP_INDEX));

  const auto help_windows = windows_of<shell::HelpWindow>();
  ASSERT_EQ(help_windows.size(), 1);
  shell::HelpWindow* window = help_windows.first();
  EXPECT_EQ(window->browser()->source(), target);
  QHelpContentWidget* contents = window->help_engine()->contentWidget();
  // The contents tree fills in the background, so the selection appears some time after the page.
  // The browser's source, checked above, needs no such wait.
  ASSERT_TRUE(QTest::qWaitFor([&] { return contents->currentIndex().isValid(); }, 5000));
  const QModelIndex selected = contents->currentIndex();
  // Compares the address behind the selected entry and not just its title, since two entries could
  // share a title.
  EXPECT_EQ(window->help_engine()->contentModel()->contentItemAt(selected)->url(), target);
  EXPECT_EQ(selected.data().toString(), "Devices and connections");
  // It sits inside "Getting started", which was opened to show it.
  EXPECT_TRUE(contents->isExpanded(selected.parent()));

  // A second link reuses the open window.
  shell::follow_help_link(help_source(shell::HELP_TAMPERING));
  // The spy still holds the first link's signal, but wait() counts only new ones, so this really
  // waits for the second link.
  ASSERT_TRUE(link_clicked.wait(2000));
  EXPECT_EQ(windows_of<shell::HelpWindow>().size(), 1);
  EXPECT_EQ(window->browser()->source(), help_source(shell::HELP_TAMPERING));
  EXPECT_EQ(contents->currentIndex().data().toString(), "Camera tampering");
}

TEST_F(HelpShell, PageAskedForBeforeTheContentsAreBuiltIsSelectedOnceTheyAre) {
  shell::open_help_window();
  shell::HelpWindow* window = windows_of<shell::HelpWindow>().value(0);
  ASSERT_NE(window, nullptr);
  // The contents tree is built in the background; right after opening it is empty.
  ASSERT_EQ(window->help_engine()->contentModel()->rowCount(), 0);
  const QUrl target = help_source(shell::HELP_SYSTEM_NETWORK);
  // At this moment the tree has no entry that could be selected. The page has to load at once all
  // the same, and the window has to remember to select it. Nothing below asks a second time, so
  // the selection can only come from the window itself.
  window->show_link(target);
  EXPECT_EQ(window->browser()->source(), target);
  QHelpContentWidget* contents = window->help_engine()->contentWidget();
  ASSERT_TRUE(QTest::qWaitFor([&] { return contents->currentIndex().isValid(); }, 5000));
  EXPECT_EQ(window->help_engine()->contentModel()->contentItemAt(contents->currentIndex())->url(),
            target);
}

// The counterpart of the help link test: a web address goes to the desktop, opens no help window
// and leaves the panel on its page.
TEST_F(HelpShell, HttpsLinkGoesToTheDesktopBrowserOnly) {
  UrlCatcher browser("https");
  shell::HelpBrowserStyled panel(shell::HELP_IMAGE_TOOL_CODEFORMER);
  panel.resize(600, 600);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  QSignalSpy link_clicked(&shell_, &shell::ShellWindow::help_link_clicked);
  click_link(panel.browser(), "https://replicate.com");
  // Checked right after the click without waiting, so the address is expected to be handed over
  // within the click.
  EXPECT_EQ(browser.urls, QList<QUrl>{QUrl("https://replicate.com")});
  // Here the wait is meant to run out. It gives a signal that is sent late 300 ms to show up
  // before its absence is accepted.
  EXPECT_FALSE(link_clicked.wait(300));
  EXPECT_TRUE(area_->get_all_widgets().isEmpty());
  EXPECT_EQ(panel.browser()->source(), help_source(shell::HELP_IMAGE_TOOL_CODEFORMER));
}

TEST_F(HelpShell, OpenWindowSendsWebLinksToTheBrowserAndStopsListeningWhenStopped) {
  UrlCatcher browser("https");
  shell::open_help_window();
  const auto help_windows = windows_of<shell::HelpWindow>();
  ASSERT_EQ(help_windows.size(), 1);
  shell::HelpWindow* window = help_windows.first();
  EXPECT_EQ(window->window_name(), "Help");
  EXPECT_EQ(window->tab_color(), HELP_COLOR);
  EXPECT_EQ(window->browser()->source(), help_source(shell::HELP_INDEX));
  QStringList tabs;
  for (int i = 0; i < window->navigation_tabs()->count(); ++i)
    tabs.append(window->navigation_tabs()->tabText(i));
  EXPECT_EQ(tabs, (QStringList{"Content", "Index", "Search"}));

  // Sent straight from the shell, without a panel in between, so this tests what the window does
  // with the signal. It has to sort out web addresses itself, because any sender may pass one.
  Q_EMIT shell_.help_link_clicked(QUrl("https://example.test/manual"));
  EXPECT_EQ(browser.urls, QList<QUrl>{QUrl("https://example.test/manual")});
  EXPECT_EQ(window->browser()->source(), help_source(shell::HELP_INDEX));

  // The window stays open after stop() but no longer follows links, so the page sent next must
  // leave the index page in place.
  window->stop();
  Q_EMIT shell_.help_link_clicked(help_source(shell::HELP_TAMPERING));
  EXPECT_EQ(window->browser()->source(), help_source(shell::HELP_INDEX));
}

TEST_F(HelpShell, IndexKeywordAndSearchResultShowTheirPages) {
  shell::open_help_window();
  shell::HelpWindow* window = windows_of<shell::HelpWindow>().value(0);
  ASSERT_NE(window, nullptr);
  QHelpEngine* engine = window->help_engine();

  QHelpIndexWidget* index = engine->indexWidget();
  // The keyword list is filled in the background like the contents tree. Filtering before it has
  // rows would leave no current item to activate.
  ASSERT_TRUE(QTest::qWaitFor([&] { return index->model()->rowCount() > 0; }, 5000));
  index->filterIndices("reference background");
  index->activateCurrentItem();
  EXPECT_EQ(window->browser()->source(), help_source(shell::HELP_TAMPERING));

  // The search runs on the index the window rebuilt when it opened.
  QHelpSearchEngine* search = engine->searchEngine();
  search->queryWidget()->setSearchInput("overcrowding");
  // The query widget has no accessor for its search button, so the button is looked up by type.
  auto* start = search->queryWidget()->findChild<QPushButton*>();
  ASSERT_NE(start, nullptr);
  // Until the index is built a search finds nothing; ask again until it is.
  int found = 0;
  // With a pause of 100 ms after each empty answer, 50 attempts give the index about five seconds,
  // plus the time the searches themselves take.
  for (int attempt = 0; attempt < 50 && found == 0; ++attempt) {
    // A new spy for each attempt, so that first() below is the answer to this search and not to an
    // earlier one.
    QSignalSpy searched(search, &QHelpSearchEngine::searchingFinished);
    start->click();
    // The search may finish before the wait starts. wait() would not notice that signal any more,
    // so the count is looked at first.
    ASSERT_TRUE(searched.count() > 0 || searched.wait(5000));
    found = searched.first().first().toInt();
    if (found == 0) QTest::qWait(100);
  }
  ASSERT_GT(found, 0);
  QStringList pages;
  // Only the path is kept, for example /doc/system_pipelines_analytics.html, without the scheme
  // and the namespace.
  for (const QHelpSearchResult& result : search->searchResults(0, found))
    pages.append(result.url().path());
  EXPECT_TRUE(pages.contains("/doc/system_pipelines_analytics.html"))
      << pages.join(' ').toStdString();
}

TEST_F(HelpShell, QuickHighlightMarksMatchesAndIgnoresInvalidExpressions) {
  shell::open_help_window();
  shell::HelpWindow* window = windows_of<shell::HelpWindow>().value(0);
  ASSERT_NE(window, nullptr);
  window->browser()->setHtml("<p>Alpha beta ALPHA gamma alphabet</p>");
  // Collects the marked texts in document order and checks along the way that each mark uses the
  // palette's highlight colour, so every case below tests the colour as well.
  const auto highlighted = [window] {
    QStringList texts;
    for (const QTextEdit::ExtraSelection& selection : window->browser()->extraSelections()) {
      EXPECT_EQ(selection.format.background().color(),
                window->palette().color(QPalette::Highlight));
      texts.append(selection.cursor.selectedText());
    }
    return texts;
  };
  struct Case {
    const char* expression;
    QStringList marked;
  };
  // Matching ignores case and also works inside words: "alpha" marks three places, the last being
  // the first five letters of "alphabet". With \b after it that one drops out, since a letter
  // follows. In "g.m+a" the dot takes the first a and m+ takes both m's, which gives "gamma".
  const Case cases[] = {
      {"alpha", {"Alpha", "ALPHA", "alpha"}},
      {"alpha\\b", {"Alpha", "ALPHA"}},
      {"([", {}},  // invalid: nothing, and the earlier marks are gone
      {"g.m+a", {"gamma"}},
      {"x*", {}},  // matches only empty text
      {"", {}},
  };
  for (const Case& c : cases) {
    // The cases share one field and one page, so each also shows that the marks of the case before
    // are replaced. The marks are read straight after setText(), without waiting for a timer.
    window->highlight_field()->setText(c.expression);
    EXPECT_EQ(highlighted(), c.marked) << c.expression;
  }
}

TEST_F(HelpShell, WelcomeTabOpensOnceWithoutCloseButton) {
  shell::open_welcome_window();
  // The second call must find the tab the first one opened; the counts below would be 2 otherwise.
  shell::open_welcome_window();
  const auto welcome = windows_of<shell::WelcomeWindow2>();
  ASSERT_EQ(welcome.size(), 1);
  EXPECT_EQ(area_->tabs()->count(), 1);
  EXPECT_FALSE(area_->tabs()->has_close_button(0));
  EXPECT_EQ(area_->tabs()->tabText(0), shell::welcome_title());
  EXPECT_EQ(welcome.first()->config(), (QJsonObject{{"name", shell::welcome_title()}}));
  // The id can be computed from the configuration and the class name alone, so an opener can ask
  // whether a window is already there without creating it first.
  EXPECT_EQ(welcome.first()->unique_id(),
            shell::unique_id_candidate(welcome.first()->config(), shell::WELCOME_WINDOW_CLASS));
  auto* help = welcome.first()->findChild<shell::HelpBrowserStyled*>();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->browser()->source(), help_source(shell::HELP_WELCOME));
}

TEST_F(HelpShell, QuickStepsSelectTheDeviceTabAndFilterTheTree) {
  shell::open_welcome_window();
  shell::WelcomeWindow2* welcome = windows_of<shell::WelcomeWindow2>().value(0);
  ASSERT_NE(welcome, nullptr);
  auto* online = welcome->findChild<QPushButton*>("welcomeOnline");
  ASSERT_NE(online, nullptr);
  EXPECT_FALSE(online->isEnabled());

  struct Case {
    const char* button;
    // The texts expected from autoselect_items, one entry per signal. An empty list means that the
    // signal must not be sent at all.
    QStringList filters;
  };
  // "Video,pipeline" is one text with a comma sent in one signal, not two filters. The device
  // configuration step only switches the tab and leaves the tree's filter alone.
  const Case cases[] = {{"welcomeDeviceConfig", {}},
                        {"welcomeSetup", {"System"}},
                        {"welcomeSetupAnalytics", {"Video,pipeline"}},
                        {"welcomeSetupEvents", {"Alert"}}};
  for (const Case& c : cases) {
    // Both spies are made anew for each button, so the counts start at zero and belong to this
    // click only.
    QSignalSpy tab(area_, &shell::MainArea::main_window_changed);
    QSignalSpy filter(navigation_, &shell::LeftNavigation::autoselect_items);
    auto* button = welcome->findChild<QPushButton*>(c.button);
    ASSERT_NE(button, nullptr) << c.button;
    EXPECT_EQ(button->size(), QSize(54, 54));
    button->click();
    ASSERT_EQ(tab.count(), 1) << c.button;
    EXPECT_EQ(tab.first().first().toString(), SETTINGS_COLOR);
    QStringList filtered;
    for (const QList<QVariant>& call : filter) filtered.append(call.first().toString());
    EXPECT_EQ(filtered, c.filters) << c.button;
  }
}

// F1 finds the page of what has the focus: the nearest pane naming one, the
// index otherwise; over a modal dialog the page comes in a dialog of its own.
TEST(HelpShortcutTest, F1ShowsThePageOfTheFocusedPaneOrDialog) {
  QStringList shown;
  // The first callback serves ordinary windows and gets just the key; the second also gets the
  // modal dialog. Both write to the same list, so the final comparison checks which one was called
  // and in what order.
  shell::HelpShortcut shortcut(nullptr, {[&](const QString& key) { shown << "window:" + key; },
                                         [&](QWidget* dialog, const QString& key) {
                                           shown << "dialog:" + dialog->objectName() + ":" + key;
                                         }});
  QWidget window;
  auto* pane = new QWidget(&window);
  // The key is set on the pane and not on the field inside it, so the lookup has to climb from the
  // focused field through its parents. The window itself has no key, which leaves the field
  // outside the pane with the index.
  shell::set_help_key(pane, shell::HELP_LIVE_VIDEO);
  auto* inside = new QLineEdit(pane);
  auto* outside = new QLineEdit(&window);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(pane);
  layout->addWidget(outside);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  inside->setFocus();
  QTest::keyClick(inside, Qt::Key_F1);
  outside->setFocus();
  QTest::keyClick(outside, Qt::Key_F1);
  // Would add a fourth entry to the list if it were taken for F1, and the comparison at the end
  // would fail.
  QTest::keyClick(outside, Qt::Key_F1, Qt::ShiftModifier);  // not the help key

  QDialog dialog(&window);
  dialog.setObjectName("device");
  dialog.setModal(true);
  shell::set_help_key(&dialog, shell::HELP_CONNECTION);
  auto* field = new QLineEdit(&dialog);
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  field->setFocus();
  // An active window does not yet mean that the field has the focus. The page is chosen by the
  // focused widget, so the key is pressed only once the focus has arrived; otherwise the message
  // names the widget that holds it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }, 2000))
      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                      : "no focus");
  QTest::keyClick(field, Qt::Key_F1);
  // Three entries for four key presses: the field in the pane gives live_video, the one outside
  // gives index, and the one in the dialog gives the dialog's name followed by its key.
  EXPECT_EQ(shown.join(' ').toStdString(),
            "window:live_video window:index dialog:device:system_device");
}

// The welcome step that cannot be used yet looks it, caption included.
TEST_F(HelpShell, TheSignInStepLooksOffCaptionIncluded) {
  shell::open_welcome_window();
  shell::WelcomeWindow2* welcome = windows_of<shell::WelcomeWindow2>().value(0);
  ASSERT_NE(welcome, nullptr);
  // The button's parent holds the whole step, so going through its children reaches the caption
  // too.
  QWidget* step = welcome->findChild<QPushButton*>("welcomeOnline")->parentWidget();
  for (QWidget* part : step->findChildren<QWidget*>()) {
    // A widget also counts as disabled when its parent is, but a tooltip text is not inherited.
    // Each part therefore needs its own for the next check to pass.
    EXPECT_FALSE(part->isEnabled()) << part->metaObject()->className();
    EXPECT_FALSE(part->toolTip().isEmpty());
  }
}
}  // namespace corvexa::help_test

#include "help_test.moc"
