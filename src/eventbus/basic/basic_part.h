#pragma once
// One part of a basic-mode page (a pipeline, a choice of items, a quantity):
// its title, description and status line, and what it adds to the page's
// rule, summary, warnings and basic-mode data. Event-loop thread only.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "eventbus/basic/basic_status_line.h"

class QVBoxLayout;

namespace corvexa::eventbus {

class BasicPart : public QWidget {
  Q_OBJECT
public:
  // `member` is the part's key in the page's basic-mode data.
  BasicPart(const QString& title, const QString& description, const QString& member,
            QWidget* parent = nullptr);

  // The part's title, which also names it in logs and in the summary.
  QString event_type() const { return title_; }
  const QString& member() const { return member_; }
  const BasicStatusLine* status() const { return status_; }

  // The condition the part adds; {} when it adds none.
  virtual QJsonObject rule() const = 0;
  virtual QStringList text() const = 0;
  // The status warning, prefixed with the part's kind name; none otherwise.
  QStringList warnings() const;
  virtual QJsonObject serialize() const = 0;
  virtual void deserialize(const QJsonObject& data) = 0;

protected:
  // How warnings name the part: its title, unless a kind says otherwise.
  virtual QString kind_name() const { return title_; }
  QVBoxLayout* body() const { return body_; }
  BasicStatusLine* status_line() const { return status_; }

private:
  QString title_;
  QString member_;
  BasicStatusLine* status_;
  QVBoxLayout* body_;
};

}  // namespace corvexa::eventbus
