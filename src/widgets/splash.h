#pragma once
// The splash screen that lists each start-up and shut-down step; every line
// but the newest ends with "...". One instance for the whole run.

#include <QSplashScreen>
#include <QStringList>

namespace corvexa {

class Splash : public QSplashScreen {
  Q_OBJECT
public:
  explicit Splash(const QPixmap& picture);

  void show_message(const QString& message);
  // Empties the list only; the next message starts a new one.
  void clear_messages();
  const QStringList& messages() const { return messages_; }

private:
  QStringList messages_;
};

}  // namespace corvexa
