/*
 * Paints square icon tabs in which every tab can have a colour of its own, although a style sheet
 * applies to a whole bar. For each colour a hidden QTabBar carries the mask with that colour
 * filled in, and paintEvent() borrows its style to draw the shape. Colour and icon name travel in
 * the tab data, with the default colour and the icon list as fallbacks.
 */
#include "shell/img_tab_bar.h"

#include <QEvent>
#include <QStyleOptionTab>
#include <QStylePainter>

#include "widgets/stylable.h"

namespace corvexa::shell {
namespace {
constexpr const char* COLOUR_KEY = "colour";
constexpr const char* ICON_KEY = "icon";
}  // namespace

ImgTabBar::ImgTabBar(const QStringList& icons, int base_size, const QString& default_colour,
                     const QString& mask, QWidget* parent)
    : QTabBar(parent),
      icons_(icons),
      base_size_(base_size),
      default_colour_(default_colour),
      mask_(mask) {
  setDrawBase(false);
}

void ImgTabBar::set_tab_style(int index, const QString& colour, const QString& icon_base_name) {
  const QString used = colour.isEmpty() ? default_colour_ : colour;
  // The map replaces whatever the tab data held before, so callers cannot keep data of their own
  // there.
  setTabData(index, QVariantMap{{COLOUR_KEY, used}, {ICON_KEY, icon_base_name}});
  proxy_for(used);
  update();
}

QString ImgTabBar::tab_colour(int index) const {
  const QString colour = tabData(index).toMap().value(COLOUR_KEY).toString();
  return colour.isEmpty() ? default_colour_ : colour;
}

// The tab's own icon comes first, then the list entry at the same index; with neither, the path is
// empty and paintEvent() draws the shape alone.
QString ImgTabBar::tab_icon_path(int index) const {
  QString base = tabData(index).toMap().value(ICON_KEY).toString();
  if (base.isEmpty() && index >= 0 && index < icons_.size()) base = icons_.at(index);
  return base.isEmpty() ? QString() : get_stylable_path(base);
}

QString ImgTabBar::proxy_style_sheet(const QString& colour) const {
  const QTabBar* proxy = proxies_.value(colour);
  return proxy ? proxy->styleSheet() : QString();
}

// Creates a bar the first time a colour is used and returns the same one from then on. The bars
// are children of this one, which deletes them, and they are hidden because just their style is
// needed.
QTabBar* ImgTabBar::proxy_for(const QString& colour) {
  if (QTabBar* existing = proxies_.value(colour)) return existing;
  auto* proxy = new QTabBar(this);
  proxy->hide();
  // The replacement works on a copy, so mask_ keeps its marks for the next colour. With "#ff0000",
  // "1px solid #STYLE_COLOR#" becomes "1px solid #ff0000".
  proxy->setStyleSheet(QString(mask_).replace(STYLE_COLOR_MARK, colour));
  proxies_.insert(colour, proxy);
  return proxy;
}

QSize ImgTabBar::tabSizeHint(int) const { return QSize(base_size_, base_size_); }

void ImgTabBar::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  // A size of 48 gives an inset of 12 and so an icon of 24 by 24.
  const int inset = base_size_ / 4;
  for (int i = 0; i < count(); ++i) {
    QStyleOptionTab option;
    initStyleOption(&option, i);
    option.text.clear();
    option.icon = QIcon();
    QTabBar* proxy = proxy_for(tab_colour(i));
    // The proxy is passed as the widget too, since a style sheet style finds its rules through the
    // widget it draws for.
    proxy->style()->drawControl(QStyle::CE_TabBarTabShape, &option, &painter, proxy);
    const QRect icon_rect = option.rect.adjusted(inset, inset, -inset, -inset);
    const QString path = tab_icon_path(i);
    if (path.isEmpty()) continue;
    const QPixmap pixmap = cache_.pixmap(path, icon_rect.size());
    if (!pixmap.isNull()) painter.drawPixmap(icon_rect.topLeft(), pixmap);
  }
}

void ImgTabBar::changeEvent(QEvent* event) {
  // Paths are resolved at paint time from the current theme; only the
  // rendered pixmaps belong to the old one.
  if (event->type() == QEvent::StyleChange) cache_.clear();
  QTabBar::changeEvent(event);
}

}  // namespace corvexa::shell
