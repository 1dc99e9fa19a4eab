#include "widgets/splash.h"

#include <QApplication>

namespace corvexa {

Splash::Splash(const QPixmap& picture) : QSplashScreen(picture) {}

void Splash::show_message(const QString& message) {
  messages_.append(message);
  showMessage(messages_.join("...\n"));
  // Start-up runs before the event loop: paint now or the step is never seen.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Splash::clear_messages() { messages_.clear(); }

}  // namespace corvexa
