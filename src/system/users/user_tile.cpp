#include "system/users/user_tile.h"

#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "widgets/stylable.h"

namespace corvexa::system {
namespace {

constexpr const char* USER_PICTURE = "user.svg";

}  // namespace

UserTile::UserTile(const QJsonObject& record, QWidget* parent) : QWidget(parent), record_(record) {
  setObjectName(QStringLiteral("user_tile"));
  setAttribute(Qt::WA_StyledBackground);
  setFixedWidth(WIDTH);
  setMinimumHeight(MIN_HEIGHT);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* title = new QLabel(name(), this);
  title->setAlignment(Qt::AlignHCenter);
  layout->addWidget(title);
  auto* picture = new QLabel(this);
  const int height = MIN_HEIGHT - 2 * fontMetrics().height();
  picture->setPixmap(get_stylable_icon(USER_PICTURE).pixmap(QSize(WIDTH, height)));
  picture->setAlignment(Qt::AlignCenter);
  layout->addWidget(picture, 1);
  set_stylable_element_property(this, "enable", is_enabled() ? "true" : "false");
  set_stylable_element_property(this, "selected", "false");
}

QString UserTile::name() const { return record_.value(QLatin1String("alias")).toString(); }

bool UserTile::is_enabled() const { return record_.value(QLatin1String("enabled")).toBool(); }

void UserTile::set_selected(bool selected) {
  selected_ = selected;
  set_stylable_element_property(this, "selected", selected ? "true" : "false");
}

void UserTile::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) Q_EMIT clicked(this);
  QWidget::mousePressEvent(event);
}

}  // namespace corvexa::system
