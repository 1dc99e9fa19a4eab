#include "system/users/user_tile.h"

#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "widgets/stylable.h"

namespace corvexa::system {
namespace {

constexpr const char* USER_PICTURE = "user.svg";

// Every tile shows the same picture: drawn once per theme and size rather
// than once per tile (a list of a thousand users drew it a thousand times).
QPixmap user_picture(const QSize& size) {
  static QHash<QString, QPixmap> drawn;
  const QString path = get_stylable_path(USER_PICTURE);
  const QString key = QStringLiteral("%1@%2x%3").arg(path).arg(size.width()).arg(size.height());
  auto it = drawn.find(key);
  if (it == drawn.end()) it = drawn.insert(key, QIcon(path).pixmap(size));
  return *it;
}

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
  picture->setPixmap(user_picture(QSize(WIDTH, height)));
  picture->setAlignment(Qt::AlignCenter);
  layout->addWidget(picture, 1);
  // Not polished yet: plain properties are read when it is, at its first show.
  setProperty("enable", is_enabled() ? "true" : "false");
  setProperty("selected", "false");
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
