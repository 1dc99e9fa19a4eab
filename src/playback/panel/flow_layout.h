#pragma once
// A layout that places its items left to right and wraps them onto the next
// row when the width runs out; its height follows the width, so a scroll
// area holding it grows downwards. Event-loop thread only.

#include <QLayout>
#include <QList>

namespace corvexa::playback {

class FlowLayout : public QLayout {
public:
  explicit FlowLayout(QWidget* parent = nullptr, int spacing = 4);
  ~FlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;

  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override { return minimumSize(); }
  void setGeometry(const QRect& rect) override;

private:
  // Places the items inside rect (only measures when test_only) and answers
  // the height used.
  int arrange(const QRect& rect, bool test_only) const;

  QList<QLayoutItem*> items_;
  int spacing_;
};

}  // namespace corvexa::playback
