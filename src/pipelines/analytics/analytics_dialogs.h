#pragma once
// How the analytics editor asks the operator: the name of a new rule, a
// confirmation and an error box. The host window supplies them; tests
// answer them themselves.

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace corvexa::pipelines {

struct AnalyticsDialogs {
  // Title, pre-filled text; the accepted name, nothing when cancelled. Only
  // a name that is_valid_new_rule_name accepts may come back.
  std::function<std::optional<QString>(const QString&, const QString&)> ask_new_name;
  // Title, question; true for Yes. No is the default.
  std::function<bool(const QString&, const QString&)> confirm;
  std::function<void(const QString&, const QString&)> error;
};

// Modal dialogs over the parent.
AnalyticsDialogs default_analytics_dialogs(QWidget* parent);

}  // namespace corvexa::pipelines
