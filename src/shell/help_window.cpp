/*
 * Puts a navigation pane (contents, index, search) beside a page pane and feeds both from one
 * QHelpEngine owned by the window. Local pages reach the browser through show_page(), and each
 * change of source runs quick_highlight() again with the text of the highlight field. Links arrive
 * through open_link() from the page and the index, or through show_link() from the shell window;
 * both hand web addresses to the desktop, but show_link() also selects the page in the contents
 * tree. As that tree fills in the background, a selection that comes too early is parked in
 * pending_selection_ until the tree reports that it is ready.
 */
#include "shell/help_window.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QTextDocument>
#include <QVBoxLayout>

#include "core/resource_names.h"
#include "shell/help_browser.h"
#include "shell/help_engine.h"
#include "shell/shell_window.h"
#include "shell/window_openers.h"
#include "widgets/stylable.h"

namespace corvexa::shell {

namespace {

constexpr int HIGHLIGHT_FIELD_WIDTH = 256;

QPushButton* create_icon_button(QWidget* parent, const QString& icon_base_name,
                                const QString& tool_tip) {
  auto* button = new QPushButton(parent);
  // The icon is a square as high as a text line of the button, so it grows and shrinks with the
  // font.
  button->setFlat(true);
  button->setIcon(get_stylable_icon(icon_base_name));
  const int height = button->fontMetrics().height();
  button->setIconSize(QSize(height, height));
  button->setToolTip(tool_tip);
  return button;
}

}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : MainAreaWindow(QJsonObject(), ICON_HELP, parent) {
  set_window_name("Help");
  set_tab_color(HELP_COLOR);
  // The navigation and the browser are made from engine_, so it has to be set before they are
  // created; show_page() at the end in turn needs browser_ to exist.
  engine_ = create_help_engine(HELP_ENGINE_WINDOW, this);
  engine_->searchEngine()->reindexDocumentation();
  build();
  // Without a shell window there is nothing to listen to; link_listener_ then stays empty and
  // stop() has nothing to cut.
  if (ShellWindow* shell = find_shell_window())
    link_listener_ = connect(shell, &ShellWindow::help_link_clicked, this, &HelpWindow::show_link);
  show_page(help_source(HELP_INDEX));
}

// Cuts the one connection to the shell window, so a help link clicked after this no longer changes
// a window that is being closed. Disconnecting an empty handle does nothing.
void HelpWindow::stop() { disconnect(link_listener_); }

// An empty object is passed in place of window parameters, so the window class is all this call
// supplies to tell the window from others.
double HelpWindow::create_unique_id() { return unique_id_candidate(QJsonObject(), window_class()); }

QWidget* HelpWindow::get_main_area_widget() {
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->addWidget(create_navigation());
  splitter->addWidget(create_page_side());
  // Extra width goes to the page side (stretch 1), while the navigation (stretch 0) keeps its
  // width when the window grows.
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  return splitter;
}

// The content and index widgets belong to the help engine's models, so they are fetched from
// engine_ rather than created here. A click in the contents goes straight to show_page(), as the
// entry is already the selected one.
QWidget* HelpWindow::create_navigation() {
  tabs_ = new QTabWidget(this);
  QHelpContentWidget* contents = engine_->contentWidget();
  tabs_->addTab(contents, "Content");
  connect(contents, &QHelpContentWidget::linkActivated, this, &HelpWindow::show_page);
  connect(engine_->contentModel(), &QHelpContentModel::contentsCreated, this, [this, contents] {
    // The collection has one root; its chapters are what the reader looks for.
    contents->expandToDepth(0);
    if (pending_selection_.isEmpty()) return;
    // Copied and cleared first, because select_in_contents() may park the link again when the tree
    // is still empty; clearing afterwards would lose it.
    const QUrl link = pending_selection_;
    pending_selection_.clear();
    select_in_contents(link);
  });

  QHelpIndexWidget* index = engine_->indexWidget();
  tabs_->addTab(index, "Index");
  connect(index, &QHelpIndexWidget::documentActivated, this,
          [this](const QHelpLink& document, const QString&) { open_link(document.url); });
  // A keyword can lead to several pages. The first of them is opened without asking, and an empty
  // list is ignored.
  connect(index, &QHelpIndexWidget::documentsActivated, this,
          [this](const QList<QHelpLink>& documents, const QString&) {
            if (!documents.isEmpty()) open_link(documents.first().url);
          });

  tabs_->addTab(create_search_tab(), "Search");
  return tabs_;
}

// Joins the query and result widgets of the engine's own search engine. The search runs in the
// background and the result widget fills itself, so the handler just passes on the input and waits
// for nothing.
QWidget* HelpWindow::create_search_tab() {
  auto* tab = new QWidget(this);
  auto* box = new QVBoxLayout(tab);
  QHelpSearchEngine* search = engine_->searchEngine();
  QHelpSearchQueryWidget* query = search->queryWidget();
  box->addWidget(query);
  box->addWidget(search->resultWidget(), 1);
  connect(query, &QHelpSearchQueryWidget::search, this,
          [search, query] { search->search(query->searchInput()); });
  connect(search->resultWidget(), &QHelpSearchResultWidget::requestShowLink, this,
          &HelpWindow::show_page);
  return tab;
}

QWidget* HelpWindow::create_page_side() {
  auto* side = new QWidget(this);
  auto* box = new QVBoxLayout(side);
  box->setContentsMargins(0, 0, 0, 0);
  browser_ = new HelpBrowser(engine_, side);
  // Otherwise the browser would follow a clicked link itself, and web addresses would not get to
  // open_link() to be sent to the desktop.
  browser_->setOpenLinks(false);
  connect(browser_, &QTextBrowser::anchorClicked, this, &HelpWindow::open_link);
  // A new page keeps the highlighting the field asks for.
  connect(browser_, &QTextBrowser::sourceChanged, this,
          [this] { quick_highlight(highlight_field_->text()); });
  // Creates highlight_field_, which the sourceChanged handler above reads; the row must therefore
  // exist before the first page is set.
  box->addWidget(create_tool_row());
  box->addWidget(browser_, 1);
  return side;
}

QWidget* HelpWindow::create_tool_row() {
  auto* row = new QWidget(this);
  auto* box = new QHBoxLayout(row);
  box->setContentsMargins(0, 0, 0, 0);
  auto* zoom_in =
      create_icon_button(row, "text_increase_FILL0_wght300_GRAD0_opsz48.svg", "Zoom in");
  auto* zoom_out =
      create_icon_button(row, "text_decrease_FILL0_wght300_GRAD0_opsz48.svg", "Zoom out");
  // The handlers look up browser_ when clicked, not when connected.
  connect(zoom_in, &QPushButton::clicked, this, [this] { browser_->zoomIn(1); });
  connect(zoom_out, &QPushButton::clicked, this, [this] { browser_->zoomOut(1); });
  box->addWidget(zoom_in);
  box->addWidget(zoom_out);
  box->addStretch(1);
  box->addWidget(new QLabel("Quick highlight", row));
  highlight_field_ = new QLineEdit(row);
  highlight_field_->setFixedWidth(HIGHLIGHT_FIELD_WIDTH);
  connect(highlight_field_, &QLineEdit::textChanged, this, &HelpWindow::quick_highlight);
  box->addWidget(highlight_field_);
  auto* back = create_icon_button(row, "arrow_left-24px.svg", "Back");
  auto* forward = create_icon_button(row, "arrow_right-24px.svg", "Forward");
  connect(back, &QPushButton::clicked, this, [this] { browser_->backward(); });
  connect(forward, &QPushButton::clicked, this, [this] { browser_->forward(); });
  box->addWidget(back);
  box->addWidget(forward);
  return row;
}

// Leaves the contents tree alone, unlike show_link(): following a link in a page does not move the
// selection there.
void HelpWindow::open_link(const QUrl& link) {
  if (is_web_address(link))
    QDesktopServices::openUrl(link);
  else
    show_page(link);
}

// An invalid link, which includes an empty QUrl, leaves the current page in place.
void HelpWindow::show_page(const QUrl& link) {
  if (link.isValid()) browser_->setSource(link);
}

void HelpWindow::show_link(const QUrl& link) {
  if (is_web_address(link)) {
    QDesktopServices::openUrl(link);
    return;
  }
  show_page(link);
  select_in_contents(link);
}

void HelpWindow::select_in_contents(const QUrl& link) {
  QHelpContentWidget* contents = engine_->contentWidget();
  const QModelIndex entry = contents->indexOf(link);
  if (!entry.isValid()) {
    // The tree is built in the background after set-up; until then no entry
    // can be found, so the selection waits for it.
    if (engine_->contentModel()->isCreatingContents() || engine_->contentModel()->rowCount() == 0)
      pending_selection_ = link;
    // Reached as well when the finished tree has no entry for the page; the page is shown and the
    // old selection stays.
    return;
  }
  contents->setCurrentIndex(entry);
  contents->expand(entry);
  contents->scrollTo(entry);
}

void HelpWindow::quick_highlight(const QString& expression) {
  QList<QTextEdit::ExtraSelection> selections;
  // A half-typed expression such as "(" is invalid. It skips the search, and the empty list set at
  // the end removes the old highlights until the text is valid again.
  const QRegularExpression pattern(expression, QRegularExpression::CaseInsensitiveOption);
  if (!expression.isEmpty() && pattern.isValid()) {
    QTextEdit::ExtraSelection selection;
    selection.format.setBackground(palette().color(QPalette::Highlight));
    const QTextDocument* document = browser_->document();
    int position = 0;
    // Each round starts where the last match ended, so matches do not overlap. With "a*" on the
    // text "baa" (characterCount() is 4, as it counts the final paragraph separator): an empty
    // match at 0 moves on to 1, "aa" is marked from 1 to 3, an empty match at 3 moves on to 4, and
    // the loop ends.
    while (position < document->characterCount()) {
      const QTextCursor found = document->find(pattern, position);
      if (found.isNull()) break;
      // An expression that can match nothing ("a*") must not stop the walk.
      if (!found.hasSelection()) {
        position = found.position() + 1;
        continue;
      }
      selection.cursor = found;
      selections.append(selection);
      position = found.selectionEnd();
    }
  }
  // Replaces the whole previous set, so highlights of an earlier expression need no removal of
  // their own.
  browser_->setExtraSelections(selections);
}

void register_help_window_class() {
  // The factory ignores the services, the parameters and the name it is given: a help window needs
  // none of them to open.
  register_window_class(HELP_WINDOW_CLASS, [](const AppServices&, const QJsonObject&,
                                              const QString&) { return new HelpWindow; });
}

}  // namespace corvexa::shell
