/*
 * Shows a fixed-size SVG picture in an immovable tool bar and turns a double-click on it into a
 * signal.
 */
#include "app/logo_toolbar.h"

#include <QMouseEvent>
#include <QSvgWidget>

#include "core/utilities.h"

namespace corvexa {

LogoToolbar::LogoToolbar(QWidget* parent) : QToolBar(QStringLiteral("Logo"), parent) {
  setObjectName("Logo");
  setMovable(false);
  setFloatable(false);
  auto* logo = new QSvgWidget(application_path("img/icons/corvexa-logo-b.svg"), this);
  logo->setFixedSize(175, 30);
  // Double-clicks on the picture reach the tool bar.
  logo->setAttribute(Qt::WA_TransparentForMouseEvents);
  setToolTip(tr("Double-click: the welcome tab"));
  addWidget(logo);
}

void LogoToolbar::mouseDoubleClickEvent(QMouseEvent* event) {
  // Accepting keeps the double-click from travelling on to the parent window.
  event->accept();
  Q_EMIT double_clicked();
}

}  // namespace corvexa
