#pragma once
// The column of large coloured icon tabs left of the main area, each holding a
// tree; it follows the main area by colour and can fold the left pane away.
// Event-loop thread only.

#include <QMap>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace corvexa::shell {

class ColoredTabWidget;

inline constexpr int BIG_TAB_SIZE = 60;

class LeftNavigation : public QWidget {
  Q_OBJECT
public:
  explicit LeftNavigation(QWidget* parent = nullptr) : LeftNavigation(QString(), parent) {}
  // The version text is shown under the tabs ("" shows none).
  LeftNavigation(const QString& version_text, QWidget* parent);

  // Appends a tab holding the tree; text is its tool tip; colour the tree's colour.
  void add_tab(QWidget* tree, const QString& text, const QString& icon_base_name,
               const QString& colour);
  // Colour that selects the same tab as another (GRAFANA_COLOR -> ARCHIVE_COLOR).
  void add_colour_alias(const QString& colour, const QString& same_as);
  void autoselect(const QString& text);
  void expand();

  ColoredTabWidget* tabs() const { return tabs_; }
  bool is_expanded() const { return expanded_; }
  QPushButton* expand_button() const { return expand_button_; }
  QLabel* version_label() const { return version_label_; }

public Q_SLOTS:
  void main_window_changed(const QString& colour);

Q_SIGNALS:
  void autoselect_items(const QString& text);

private:
  void update_minimum_width();

  ColoredTabWidget* tabs_ = nullptr;
  QPushButton* expand_button_ = nullptr;
  QLabel* version_label_ = nullptr;
  QMap<QString, QWidget*> colour_map_;
  QMap<QString, QString> colour_aliases_;
  bool expanded_ = true;
};

}  // namespace corvexa::shell
