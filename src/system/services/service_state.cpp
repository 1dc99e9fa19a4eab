/*
 * Translates service states between the device's names, the enum and a text colour. Both name
 * lookups share one table indexed by the enum's value.
 */
#include "system/services/service_state.h"

#include <array>

namespace corvexa::system {
namespace {

// The order must match ServiceState: "exited" stands at 3 because ServiceState::exited is 3.
// Changing one alone would mislabel states without an error.
constexpr std::array<const char*, 6> NAMES{"unknown", "waiting", "running",
                                           "exited",  "mounted", "failed"};

}  // namespace

ServiceState service_state_from_name(const QString& name) {
  for (std::size_t value = 0; value < NAMES.size(); ++value) {
    if (name == QLatin1String(NAMES[value])) return ServiceState(value);
  }
  return ServiceState::unknown;
}

QString service_state_name(ServiceState state) {
  // at() throws std::out_of_range for a value outside the table.
  return QString::fromLatin1(NAMES.at(std::size_t(state)));
}

QColor service_state_colour(ServiceState state) {
  switch (state) {
    case ServiceState::running:
    case ServiceState::mounted: return QColor(QStringLiteral("#1CC650"));
    case ServiceState::exited:
    case ServiceState::failed: return QColor(QStringLiteral("#C23B23"));
    // Listed instead of a default, so compilers that check enum switches can point out a state
    // added later.
    case ServiceState::unknown:
    case ServiceState::waiting: break;
  }
  return QColor(QStringLiteral("#F5AE52"));
}

QStringList service_filter_states() {
  return {QStringLiteral("failed"),  QStringLiteral("mounted"), QStringLiteral("exited"),
          QStringLiteral("running"), QStringLiteral("waiting"), QStringLiteral("unknown")};
}

}  // namespace corvexa::system
