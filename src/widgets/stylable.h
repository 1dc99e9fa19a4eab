#pragma once
// Theme-following resources: icons named by base name are looked up in the
// current theme's icon folder, so widgets reload them when the theme changes.
// Event-loop thread only.

#include <QIcon>
#include <QString>
#include <QVariant>
#include <functional>

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QWidget;

namespace corvexa {

// The application-wide property holding the current theme's name.
inline constexpr const char* STYLE_PROPERTY = "style";

QString current_style_name();

// "app/styles/resources/<theme>/icons/<base name>"; a name already starting
// with "app/" is returned unchanged.
QString get_stylable_path(const QString& base_name);
QIcon get_stylable_icon(const QString& base_name);

// Sets a dynamic property and re-polishes the widget so style-sheet rules
// keyed on that property apply.
void set_stylable_element_property(QWidget* widget, const char* name, const QVariant& value);

using ClickHandler = std::function<void()>;

// Buttons whose icon comes from the style sheet through their object name.
QPushButton* create_stylable_button(const QString& object_name, int width = 24, int height = 24,
                                    ClickHandler func = nullptr, bool flat = true);
QToolButton* create_stylable_tool_button(QWidget* parent, const QString& object_name,
                                         QMenu* menu = nullptr, int width = 24, int height = 24);
// A tool button whose instant pop-up menu holds `widget`.
QToolButton* create_tool_button(QWidget* parent, const QString& object_name, QWidget* widget,
                                int width, int height);
QPushButton* create_svg_button(const QString& path, int width = 24, int height = 24,
                               ClickHandler func = nullptr);
QLabel* create_stylable_icon_widget(const QString& base_name, int width = 24, int height = 24);

}  // namespace corvexa
