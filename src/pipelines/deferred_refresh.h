#pragma once
// Runs a view's refresh once after a burst of notifications instead of once
// per notification: replicating a pipeline's analytics announces hundreds of
// sections in a row, and counting every stream's rules after each of them
// made an input change take seconds. The refresh runs when the event loop
// next gets control, or at once through flush(). Event-loop thread only.

#include <QObject>
#include <functional>

class QTimer;

namespace corvexa::pipelines {

class DeferredRefresh : public QObject {
  Q_OBJECT
public:
  DeferredRefresh(std::function<void()> refresh, QObject* parent);

  // Schedules the refresh; requests before it runs add nothing.
  void request();
  // Runs a pending refresh now.
  void flush();
  bool pending() const;

private:
  std::function<void()> refresh_;
  QTimer* timer_;
};

}  // namespace corvexa::pipelines
