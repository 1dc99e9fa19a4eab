#pragma once
// The main area's tab bar: each tab's shape is drawn in the colour of its
// window's kind, through a hidden tab bar styled for that colour.
// Event-loop thread only.

#include <QHash>
#include <QString>
#include <QTabBar>

namespace corvexa::shell {

class TabBar : public QTabBar {
  Q_OBJECT
public:
  explicit TabBar(QWidget* parent = nullptr);

  // The tab style with #STYLE_COLOR# standing for the tab's colour.
  static QString style_mask();
  static QString style_for_color(const QString& colour);

  // The colour a tab is drawn in: its window's COLOR_ATTR, else the default.
  QString tab_color(int index) const;
  // One hidden, styled tab bar per colour, made on first use and kept.
  QTabBar* styled_proxy(const QString& colour);
  int proxy_count() const { return int(proxies_.size()); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QHash<QString, QTabBar*> proxies_;
};

}  // namespace corvexa::shell
