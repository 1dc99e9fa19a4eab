#pragma once
// Text browsers for help pages: HelpBrowser reads qthelp addresses from its
// help engine; HelpBrowserStyled is the side panel that embeds one page of the
// main help engine and hands its links to the help window or the web browser.
// Event-loop thread only.

#include <QFrame>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <chrono>

class QHelpEngineCore;

namespace corvexa::shell {

// The help window has to exist before it can be asked to show a page.
inline constexpr std::chrono::milliseconds HELP_LINK_DELAY{100};

class HelpBrowser : public QTextBrowser {
  Q_OBJECT
public:
  explicit HelpBrowser(QHelpEngineCore* engine, QWidget* parent = nullptr);

  QVariant loadResource(int type, const QUrl& name) override;

private:
  QPointer<QHelpEngineCore> engine_;
};

// A link of an embedded page: http and https open in the desktop's browser;
// anything else opens (or focuses) the help window, and HELP_LINK_DELAY later
// the main window announces help_link_clicked(link).
void follow_help_link(const QUrl& link);

class HelpBrowserStyled : public QFrame {
  Q_OBJECT
public:
  explicit HelpBrowserStyled(const QString& help_key, QWidget* parent = nullptr);

  HelpBrowser* browser() const { return browser_; }

private:
  HelpBrowser* browser_ = nullptr;
};

}  // namespace corvexa::shell
