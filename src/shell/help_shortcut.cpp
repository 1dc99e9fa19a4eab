/*
 * Turns F1 into help for the place that has the focus. The application-wide filter catches the
 * key, help_key_for() finds the nearest key set with set_help_key(), and show_help() picks one of
 * two presenters, which a caller may replace.
 */
#include "shell/help_shortcut.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "shell/help_browser.h"
#include "shell/help_engine.h"

namespace corvexa::shell {
namespace {

void show_in_help_window(const QString& key) { follow_help_link(help_source(key)); }

// A modal dialog blocks input to other windows, the help window included, so the page opens in a
// dialog of its own on top. exec() returns once that is closed, and its child widgets go with it.
void show_over_dialog(QWidget* dialog, const QString& key) {
  QDialog help(dialog);
  help.setWindowTitle(QObject::tr("Help"));
  help.resize(720, 560);
  auto* layout = new QVBoxLayout(&help);
  layout->addWidget(new HelpBrowserStyled(key, &help), 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &help);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &help, &QDialog::reject);
  layout->addWidget(buttons);
  help.exec();
}

}  // namespace

void set_help_key(QWidget* widget, const QString& key) {
  widget->setProperty(HELP_KEY_PROPERTY, key);
}

QString help_key_for(const QWidget* focus) {
  // The nearest non-empty key wins: a field without one inside a panel marked "system_video" gives
  // "system_video". With none up the whole parent chain, the index page is used.
  for (const QWidget* widget = focus; widget; widget = widget->parentWidget()) {
    const QString key = widget->property(HELP_KEY_PROPERTY).toString();
    if (!key.isEmpty()) return key;
  }
  return HELP_INDEX;
}

HelpShortcut::HelpShortcut(QObject* parent, Presenters presenters)
    : QObject(parent), presenters_(std::move(presenters)) {
  // A presenter left empty gets the default, so show_help() can call both without checking.
  if (!presenters_.in_help_window) presenters_.in_help_window = show_in_help_window;
  if (!presenters_.over_dialog) presenters_.over_dialog = show_over_dialog;
  qApp->installEventFilter(this);
}

// Seen here before the focused widget, so no editor swallows F1 first.
bool HelpShortcut::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  // F1 together with a modifier such as Shift is left to the focused widget.
  if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // The event reaches the focus (or, without one, the active window) once.
  QWidget* focus = QApplication::focusWidget();
  if (!focus) focus = QApplication::activeWindow();
  if (!widget || widget != focus) return false;
  show_help(widget);
  return true;
}

void HelpShortcut::show_help(QWidget* focus) {
  const QString key = help_key_for(focus);
  QWidget* window = focus->window();
  auto* dialog = qobject_cast<QDialog*>(window);
  // A modeless dialog leaves other windows usable, so it gets the ordinary help window.
  if (dialog && dialog->isModal())
    presenters_.over_dialog(dialog, key);
  else
    presenters_.in_help_window(key);
}

}  // namespace corvexa::shell
