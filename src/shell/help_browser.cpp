/*
 * Serves help pages to text browsers and routes the links clicked in embedded pages.
 * HelpBrowserStyled loads its page through HelpBrowser::loadResource(), which reads from the
 * engine, and passes clicks to follow_help_link().
 */
#include "shell/help_browser.h"

#include <QDesktopServices>
#include <QHelpEngine>
#include <QTimer>
#include <QVBoxLayout>

#include "shell/help_engine.h"
#include "shell/shell_window.h"
#include "shell/window_openers.h"

namespace corvexa::shell {

HelpBrowser::HelpBrowser(QHelpEngineCore* engine, QWidget* parent)
    : QTextBrowser(parent), engine_(engine) {}

QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
  // Without a live engine the page is simply empty; other schemes take the base class's way.
  if (name.scheme() == "qthelp") return engine_ ? engine_->fileData(name) : QByteArray();
  return QTextBrowser::loadResource(type, name);
}

void follow_help_link(const QUrl& link) {
  if (is_web_address(link)) {
    QDesktopServices::openUrl(link);
    return;
  }
  open_help_window();
  QPointer<ShellWindow> shell = find_shell_window();
  if (!shell) return;
  // The shell is also the timer's context object, so the call is dropped if the window is
  // destroyed during the delay.
  QTimer::singleShot(HELP_LINK_DELAY, shell.data(), [shell, link] {
    if (shell) Q_EMIT shell->help_link_clicked(link);
  });
}

HelpBrowserStyled::HelpBrowserStyled(const QString& help_key, QWidget* parent) : QFrame(parent) {
  // The style sheets round the corners of frames by this name.
  setObjectName("roundedPanel");
  setFrameShape(QFrame::StyledPanel);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(4, 4, 4, 4);
  // The engine is fetched once, here, so the main help engine has to be created before the panel.
  browser_ = new HelpBrowser(main_help_engine(), this);
  browser_->setObjectName("HelpBrowserStyled");
  // The outer frame draws the border; a second one inside it would show.
  browser_->setFrameShape(QFrame::NoFrame);
  browser_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // The panel stays on its page; links go to the help window instead.
  browser_->setOpenLinks(false);
  connect(browser_, &QTextBrowser::anchorClicked, this, &follow_help_link);
  browser_->setSource(help_source(help_key));
  box->addWidget(browser_);
}

}  // namespace corvexa::shell
