#pragma once
// A tab widget of coloured square icon tabs (ImgTabBar): each tab takes its
// colour from its widget's tab_color attribute. Event-loop thread only.

#include <QStringList>
#include <QTabWidget>

#include "shell/img_tab_bar.h"

namespace corvexa::shell {

class ColoredTabWidget : public QTabWidget {
  Q_OBJECT
public:
  ColoredTabWidget(QWidget* parent, const QStringList& icons, const QString& mask,
                   int base_size = MID_TAB_SIZE, const QString& default_colour = {});

  // Appends the widget; text becomes the tab's tool tip.
  int add_tab(QWidget* widget, const QString& text, const QString& icon_base_name = {});
  // Removes the tab and closes its widget.
  void remove_tab(int index);

  ImgTabBar* img_tab_bar() const { return bar_; }

private:
  ImgTabBar* bar_;
};

}  // namespace corvexa::shell
