/*
 * Paints square tabs that show an icon and no text, and lays its own close buttons over them. The
 * style draws the bare tab shape, then the icon is drawn on top, inset by margin(). Button i
 * serves tab i purely by position, so sync_close_buttons() must run whenever the number of tabs or
 * the closable flag changes, and place_close_buttons() whenever tab rectangles may have moved; the
 * overridden QTabBar hooks see to both.
 */
#include "shell/horizontal_tab_bar.h"

#include <QStyleOptionTab>
#include <QStylePainter>
#include <QToolButton>

#include "widgets/stylable.h"

namespace corvexa::shell {
namespace {
constexpr const char* CLOSE_ICON = "close_FILL0_wght400_GRAD0_opsz48.svg";
}

HorizontalTabBar::HorizontalTabBar(const QStringList& icons, int base_size, bool hide_first_close,
                                   QWidget* parent)
    : QTabBar(parent), icons_(icons), base_size_(base_size), hide_first_close_(hide_first_close) {
  setDrawBase(false);
}

// A quarter of the tab size, but at least 12: a size of 60 gives 15, while 48 and 32 both give 12.
// It is both the icon's inset and the side of the close button.
int HorizontalTabBar::margin() const { return std::max(base_size_ / 4, 12); }

QSize HorizontalTabBar::tabSizeHint(int) const { return QSize(base_size_, base_size_); }

void HorizontalTabBar::set_closable(bool closable) {
  closable_ = closable;
  sync_close_buttons();
}

QToolButton* HorizontalTabBar::close_button(int index) const {
  return index >= 0 && index < close_buttons_.size() ? close_buttons_.at(index) : nullptr;
}

// Dropping the cache makes the next paint resolve the listed icons' paths again and render them
// afresh. The close buttons hold finished icons, so they are given new ones here.
void HorizontalTabBar::reload_icons() {
  cache_.clear();
  for (QToolButton* button : close_buttons_) button->setIcon(get_stylable_icon(CLOSE_ICON));
  update();
}

void HorizontalTabBar::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  const int inset = margin();
  for (int i = 0; i < count(); ++i) {
    QStyleOptionTab option;
    initStyleOption(&option, i);
    // With text and icon taken out of the option, the style draws the shape alone; the icon
    // follows below at its own place and size.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_TabBarTabShape, option);
    const QRect icon_rect = option.rect.adjusted(inset, inset, -inset, -inset);
    // Tabs no larger than twice the inset have no room for an icon, for example a size of 24 with
    // an inset of 12.
    if (icon_rect.isEmpty()) continue;
    const QIcon own = tabIcon(i);
    QPixmap pixmap;
    if (!own.isNull())
      pixmap = own.pixmap(icon_rect.size());
    else if (i < icons_.size())
      pixmap = cache_.pixmap(get_stylable_path(icons_.at(i)), icon_rect.size());
    if (!pixmap.isNull()) painter.drawPixmap(icon_rect.topLeft(), pixmap);
  }
}

// Our buttons follow the tabs one to one; the bar's own close buttons (when
// someone made the bar closable the Qt way) stay hidden.
void HorizontalTabBar::sync_close_buttons() {
  // Surplus buttons are taken from the end whichever tab was removed: a button carries nothing of
  // its tab, so those left simply serve the tabs now at their positions.
  const int wanted = closable_ ? count() : 0;
  while (close_buttons_.size() > wanted) delete close_buttons_.takeLast();
  while (close_buttons_.size() < wanted) {
    auto* button = new QToolButton(this);
    button->setObjectName("tabCloseButton");
    button->setAutoRaise(true);
    button->setIcon(get_stylable_icon(CLOSE_ICON));
    connect(button, &QToolButton::clicked, this, [this, button] {
      // The position is looked up at the click, as the tab at a given place may have changed since
      // the button was made.
      const int index = static_cast<int>(close_buttons_.indexOf(button));
      if (index >= 0) Q_EMIT tabCloseRequested(index);
    });
    close_buttons_.append(button);
  }
  for (int i = 0; i < count(); ++i) {
    // Both sides are checked because the style decides on which one QTabBar puts its close button.
    for (auto side : {QTabBar::LeftSide, QTabBar::RightSide}) {
      QWidget* qt_button = tabButton(i, side);
      if (qt_button && !close_buttons_.contains(qt_button)) qt_button->hide();
    }
  }
  place_close_buttons();
}

void HorizontalTabBar::place_close_buttons() {
  const int side = margin();
  for (int i = 0; i < close_buttons_.size(); ++i) {
    QToolButton* button = close_buttons_.at(i);
    const QRect rect = tabRect(i);
    // For a margin of 12 the button covers pixels 0 to 11 in both directions and the icon starts
    // at 12, so they do not overlap.
    button->setGeometry(rect.left(), rect.top(), side, side);
    button->setIconSize(QSize(side - 2, side - 2));
    // The first button is hidden rather than left out, which keeps list positions equal to tab
    // indexes.
    button->setVisible(!(i == 0 && hide_first_close_));
  }
}

void HorizontalTabBar::tabInserted(int index) {
  QTabBar::tabInserted(index);
  sync_close_buttons();
}

void HorizontalTabBar::tabRemoved(int index) {
  QTabBar::tabRemoved(index);
  sync_close_buttons();
}

// Tabs can move or change size without a change in their number, so the buttons are placed again
// but not recounted.
void HorizontalTabBar::tabLayoutChange() {
  QTabBar::tabLayoutChange();
  place_close_buttons();
}

void HorizontalTabBar::resizeEvent(QResizeEvent* event) {
  QTabBar::resizeEvent(event);
  place_close_buttons();
}

}  // namespace corvexa::shell
