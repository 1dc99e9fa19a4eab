#pragma once
// F1 anywhere in the console: the help page of the window or dialog that has
// the focus. Widgets name their page in the dynamic property "help_key"; the
// nearest one up from the focused widget wins, the help index otherwise. In
// the main window or a detached window the help window shows the page; in a
// modal dialog, which keeps every other window from the user, the page opens
// in a dialog over it. Event-loop thread only.

#include <QObject>
#include <QString>
#include <functional>

class QWidget;

namespace corvexa::shell {

inline constexpr const char* HELP_KEY_PROPERTY = "help_key";

// Names the help page of a window, dialog or pane.
void set_help_key(QWidget* widget, const QString& key);
// The page for F1 pressed with `focus` focused.
QString help_key_for(const QWidget* focus);

class HelpShortcut : public QObject {
  Q_OBJECT
public:
  // How a page is shown: in the help window, or over a modal dialog.
  struct Presenters {
    std::function<void(const QString& key)> in_help_window;
    std::function<void(QWidget* dialog, const QString& key)> over_dialog;
  };
  // Installed on the application for as long as it lives.
  explicit HelpShortcut(QObject* parent = nullptr, Presenters presenters = {});

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void show_help(QWidget* focus);

  Presenters presenters_;
};

}  // namespace corvexa::shell
