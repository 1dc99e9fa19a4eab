/*
 * Runs a modal box and a timer side by side: the box's nested event loop delivers the ticks, and
 * the last tick ends it with Yes.
 */
#include "app/exit_question.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace corvexa {

bool ask_exit_question(QWidget* parent, const QString& title, ExitQuestionTiming timing) {
  QMessageBox box(QMessageBox::Question, title, QStringLiteral("Really exit application?"),
                  QMessageBox::Yes | QMessageBox::No, parent);
  QAbstractButton* yes = box.button(QMessageBox::Yes);
  int time_to_wait = timing.seconds;
  QTimer timer;
  timer.setInterval(timing.tick_ms);
  // With 10 seconds the ticks show 10 down to 1; the tenth answers.
  QObject::connect(&timer, &QTimer::timeout, &box, [&] {
    yes->setText(QStringLiteral("Yes %1s").arg(time_to_wait));
    --time_to_wait;
    if (time_to_wait <= 0) box.done(QMessageBox::Yes);
  });
  timer.start();
  const int answer = box.exec();
  timer.stop();
  return answer == QMessageBox::Yes;
}

}  // namespace corvexa
