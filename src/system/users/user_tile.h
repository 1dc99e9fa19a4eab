#pragma once
// One device user in the users list: the name over the user picture, drawn
// dimmed (style property "enable") when the user is disabled, and
// selectable. Event-loop thread only.

#include <QJsonObject>
#include <QWidget>

class QLabel;

namespace corvexa::system {

class UserTile : public QWidget {
  Q_OBJECT
public:
  static constexpr int WIDTH = 148;
  static constexpr int MIN_HEIGHT = 158;

  explicit UserTile(const QJsonObject& record, QWidget* parent = nullptr);

  const QJsonObject& record() const { return record_; }
  QString name() const;
  bool is_enabled() const;
  bool is_selected() const { return selected_; }
  void set_selected(bool selected);

Q_SIGNALS:
  void clicked(UserTile* tile);

protected:
  void mousePressEvent(QMouseEvent* event) override;

private:
  QJsonObject record_;
  bool selected_ = false;
};

}  // namespace corvexa::system
