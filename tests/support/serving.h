#pragma once
// Runs a blocking send on a thread of its own while this thread's event loop
// serves the in-test recorders, and hands back its result.

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <future>

namespace corvexa::test {

template <typename Call>
auto while_serving(Call call) {
  auto pending = std::async(std::launch::async, std::move(call));
  while (pending.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // Let the recorders read what arrived with the last reply.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return pending.get();
}

}  // namespace corvexa::test
