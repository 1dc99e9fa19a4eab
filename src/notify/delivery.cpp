/*
 * Sums up the deliveries of one send, as a single verdict and as lines of text for those that
 * failed.
 */
#include "notify/delivery.h"

#include <algorithm>

namespace corvexa::notify {

bool SendReport::all_delivered() const {
  // all_of is true for an empty list, so emptiness needs its own test.
  return !deliveries.isEmpty() &&
         std::all_of(deliveries.begin(), deliveries.end(),
                     [](const Delivery& delivery) { return delivery.delivered; });
}

QStringList SendReport::failures() const {
  QStringList lines;
  for (const Delivery& delivery : deliveries) {
    if (!delivery.delivered) lines << delivery.destination + QStringLiteral(": ") + delivery.reason;
  }
  return lines;
}

}  // namespace corvexa::notify
