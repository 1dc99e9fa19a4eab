#pragma once
// A tab bar of square icon tabs, each drawn in its own colour: the tab shape
// comes from a style-sheet mask in which #STYLE_COLOR# stands for the tab's
// colour, one hidden styled bar per colour doing the drawing. Texts are kept
// as tool tips only. Event-loop thread only.

#include <QMap>
#include <QStringList>
#include <QTabBar>

#include "shell/svg_icon_cache.h"

namespace corvexa::shell {

inline constexpr int MID_TAB_SIZE = 48;
inline constexpr const char* STYLE_COLOR_MARK = "#STYLE_COLOR#";

class ImgTabBar : public QTabBar {
  Q_OBJECT
public:
  ImgTabBar(const QStringList& icons, int base_size, const QString& default_colour,
            const QString& mask, QWidget* parent = nullptr);

  // Colour and (optional) own icon of the tab; without an own icon the tab
  // shows entry `index` of the icon list.
  void set_tab_style(int index, const QString& colour, const QString& icon_base_name);
  QString tab_colour(int index) const;
  QString tab_icon_path(int index) const;
  // The style sheet drawing tabs of that colour (none before a tab used it).
  QString proxy_style_sheet(const QString& colour) const;
  int proxy_count() const { return static_cast<int>(proxies_.size()); }
  int cached_icons() const { return cache_.size(); }
  int base_size() const { return base_size_; }

protected:
  QSize tabSizeHint(int index) const override;
  QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  QTabBar* proxy_for(const QString& colour);

  QStringList icons_;
  int base_size_;
  QString default_colour_;
  QString mask_;
  QMap<QString, QTabBar*> proxies_;
  SvgIconCache cache_;
};

}  // namespace corvexa::shell
