/*
 * Shows one status text under a part, with an icon and theme colour when it is a warning. The
 * three public setters all go through show_status(), which keeps the flag, text, icon, style
 * property and visibility in step.
 */
#include "eventbus/basic/basic_status_line.h"

#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>

#include "widgets/stylable.h"

namespace corvexa::eventbus {

namespace {
constexpr const char* WARNING_ICON = "warning_red_FILL0_wght400_GRAD0_opsz48.svg";
constexpr int SMALLER_POINTS = 2;
}  // namespace

BasicStatusLine::BasicStatusLine(QWidget* parent)
    : QWidget(parent), icon_(new QLabel(this)), text_(new QLabel(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  const int side = fontMetrics().height();
  icon_->setFixedSize(side, side);
  icon_->setPixmap(get_stylable_icon(WARNING_ICON).pixmap(side, side));
  text_->setObjectName("basic_status_text");
  text_->setTextFormat(Qt::PlainText);
  text_->setWordWrap(true);
  QFont small = text_->font();
  // A font sized in pixels reports a point size of -1 and Qt rejects sizes of zero or less, hence
  // the floor of 1. A 10 point font becomes 8.
  small.setPointSizeF(std::max(1.0, small.pointSizeF() - SMALLER_POINTS));
  text_->setFont(small);
  layout->addWidget(icon_);
  layout->addWidget(text_, 1);
  clear_status();
}

void BasicStatusLine::show_warning(const QString& text) { show_status(text, true); }
void BasicStatusLine::show_info(const QString& text) { show_status(text, false); }
void BasicStatusLine::clear_status() { show_status(QString(), false); }

QString BasicStatusLine::text() const { return text_->text(); }

void BasicStatusLine::show_status(const QString& text, bool warning) {
  // An empty text never counts as a warning, so show_warning("") hides the line just as
  // clear_status() does.
  warning_ = warning && !text.isEmpty();
  text_->setText(text);
  icon_->setVisible(warning_);
  // The orange comes from the theme's style sheet, keyed on this property.
  set_stylable_element_property(text_, "status", warning_ ? "warning" : "");
  setVisible(!text.isEmpty());
}

}  // namespace corvexa::eventbus
