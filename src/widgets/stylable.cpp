/*
 * Builds icon paths from the theme name stored on the application, caches the icons by path, and
 * makes small fixed-size buttons and labels. The style sheet reaches the buttons through their
 * object names, while icon labels and SVG buttons get their picture here when they are made.
 */
#include "widgets/stylable.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QWidgetAction>

namespace corvexa {

QString current_style_name() {
  // Before the application object exists there is no theme, and the name is empty.
  return qApp ? qApp->property(STYLE_PROPERTY).toString() : QString();
}

QString get_stylable_path(const QString& base_name) {
  if (base_name.startsWith(QStringLiteral("app") + QDir::separator())) return base_name;
  return QStringLiteral("app/styles/resources/%1/icons/%2").arg(current_style_name(), base_name);
}

// One icon per file for the whole run: an SVG icon reads its file when made,
// and a tree of many thousand items must not read the same file as often.
// The path names the theme, so a theme change finds other entries.
QIcon get_stylable_icon(const QString& base_name) {
  static QHash<QString, QIcon> icons;
  const QString path = get_stylable_path(base_name);
  auto found = icons.constFind(path);
  if (found == icons.constEnd()) found = icons.insert(path, QIcon(path));
  return *found;
}

void set_stylable_element_property(QWidget* widget, const char* name, const QVariant& value) {
  widget->setProperty(name, value);
  // Qt does not re-evaluate property selectors when a property changes, so the style has to be
  // taken off and applied again.
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
  widget->update();
}

QPushButton* create_stylable_button(const QString& object_name, int width, int height,
                                    ClickHandler func, bool flat) {
  // The button has no parent yet; the caller must give it one, for instance through a layout, or
  // delete it.
  auto* button = new QPushButton();
  button->setObjectName(object_name);
  button->setFixedSize(width, height);
  button->setIconSize(QSize(width, height));
  button->setFlat(flat);
  // An empty handler would throw when called, so it is not connected at all.
  if (func) QObject::connect(button, &QPushButton::clicked, button, [func] { func(); });
  return button;
}

QToolButton* create_stylable_tool_button(QWidget* parent, const QString& object_name, QMenu* menu,
                                         int width, int height) {
  auto* button = new QToolButton(parent);
  button->setObjectName(object_name);
  button->setFixedSize(width, height);
  button->setIconSize(QSize(width, height));
  if (menu) {
    button->setMenu(menu);
    // The menu opens at once on a press, with no delay.
    button->setPopupMode(QToolButton::InstantPopup);
  }
  return button;
}

QToolButton* create_tool_button(QWidget* parent, const QString& object_name, QWidget* widget,
                                int width, int height) {
  auto* menu = new QMenu(parent);
  auto* action = new QWidgetAction(menu);
  // The action takes ownership of the widget, and the action belongs to the menu, so all three go
  // when parent is destroyed.
  action->setDefaultWidget(widget);
  menu->addAction(action);
  return create_stylable_tool_button(parent, object_name, menu, width, height);
}

QPushButton* create_svg_button(const QString& path, int width, int height, ClickHandler func) {
  auto* button = new QPushButton();
  button->setIcon(QIcon(path));
  button->setFixedSize(width, height);
  button->setIconSize(QSize(width, height));
  button->setFlat(true);
  if (func) QObject::connect(button, &QPushButton::clicked, button, [func] { func(); });
  return button;
}

QLabel* create_stylable_icon_widget(const QString& base_name, int width, int height) {
  auto* label = new QLabel();
  label->setFixedSize(width, height);
  // The pixmap is rendered once, so after a theme change the label needs a new one.
  label->setPixmap(get_stylable_icon(base_name).pixmap(width, height));
  return label;
}

}  // namespace corvexa
