#pragma once
// "Really exit application?" with a Yes button that counts down and answers
// itself, so an unattended console still closes cleanly.

#include <QObject>

class QWidget;

namespace corvexa {

inline constexpr int APP_AUTO_CLOSE_TIMEOUT_SEC = 10;

struct ExitQuestionTiming {
  int seconds = APP_AUTO_CLOSE_TIMEOUT_SEC;
  int tick_ms = 1000;  // one countdown step; tests shorten it
};

// Shows the modal question owned by `parent` and returns true for Yes,
// including the answer given by the countdown.
bool ask_exit_question(QWidget* parent, const QString& title, ExitQuestionTiming timing = {});

}  // namespace corvexa
