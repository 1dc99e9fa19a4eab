#pragma once
// Runs the independent requests of one batch a few at a time, so that their
// waits on a slow link (a tunnel stalling each small answer) overlap instead
// of adding up. The caller's thread works through the items itself and takes
// up to width - 1 helpers from a thread pool; a helper that starts late finds
// nothing left and ends, so a busy or missing pool only costs speed.
//
// Threads: run() blocks the calling thread until every started item ended.
// The task is called concurrently from the caller and the helpers, one index
// at a time each; it must only touch what is safe to share. Outcomes are
// written by the thread that ran their item and read once run() returned.
// The runner itself is a small value: copy it freely.

#include <QThreadPool>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace corvexa::http {

enum class RunState {
  NOT_STARTED,  // the run stopped before this item's turn
  DONE,         // the task returned a value
  FAILED,       // the task threw
};

template <class T>
struct RunOutcome {
  RunState state = RunState::NOT_STARTED;
  std::optional<T> value;    // set when DONE
  std::exception_ptr error;  // set when FAILED

  bool done() const { return state == RunState::DONE; }
};

// What a running task may ask of its run: whether another item stopped it
// (a long task, a polling loop say, may end early then).
class RunControl {
public:
  virtual ~RunControl() = default;
  virtual bool stopped() const = 0;
};

class ParallelRunner {
public:
  // helpers null or width 1: every item runs on the calling thread, in order.
  ParallelRunner(QThreadPool* helpers, int width);

  int width() const { return width_; }

  // Calls task(index) or task(index, control) for every index in [0, count),
  // at most width at once, items taken in index order. An item that throws,
  // or whose value `stops` calls a refusal, stops the run: items not yet
  // started stay NOT_STARTED, items already running finish and keep their
  // outcome. Outcomes come back in index order.
  template <class Task, class Stops = std::nullptr_t>
  auto run(qsizetype count, Task&& task, Stops&& stops = nullptr) const;

private:
  // Calls item(index) for the indices in order until one returns false or
  // none is left; `item` must not throw.
  void run_items(qsizetype count,
                 const std::function<bool(qsizetype, const RunControl&)>& item) const;

  QThreadPool* helpers_;
  int width_;
};

template <class Task, class Stops>
auto ParallelRunner::run(qsizetype count, Task&& task, Stops&& stops) const {
  constexpr bool with_control = std::is_invocable_v<Task&, qsizetype, const RunControl&>;
  using T = std::remove_cvref_t<typename std::conditional_t<
      with_control, std::invoke_result<Task&, qsizetype, const RunControl&>,
      std::invoke_result<Task&, qsizetype>>::type>;
  std::vector<RunOutcome<T>> outcomes(static_cast<size_t>(count));
  run_items(count, [&](qsizetype index, const RunControl& control) {
    RunOutcome<T>& outcome = outcomes[static_cast<size_t>(index)];
    try {
      if constexpr (with_control)
        outcome.value.emplace(std::invoke(task, index, control));
      else
        outcome.value.emplace(std::invoke(task, index));
      outcome.state = RunState::DONE;
    } catch (...) {
      outcome.error = std::current_exception();
      outcome.state = RunState::FAILED;
      return false;
    }
    if constexpr (std::is_same_v<std::remove_cvref_t<Stops>, std::nullptr_t>) {
      return true;
    } else {
      return !std::invoke(stops, *outcome.value);
    }
  });
  return outcomes;
}

// The first failure among the outcomes, in index order; null when none failed.
template <class T>
std::exception_ptr first_error(const std::vector<RunOutcome<T>>& outcomes) {
  for (const RunOutcome<T>& outcome : outcomes)
    if (outcome.state == RunState::FAILED) return outcome.error;
  return nullptr;
}

}  // namespace corvexa::http
