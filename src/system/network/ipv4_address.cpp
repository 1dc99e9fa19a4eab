/*
 * Turns dotted text into four numbers and answers yes-or-no questions about them. All three public
 * checks go through address_numbers(), so what counts as well-formed is decided in one place. Only
 * the network comparison goes further and packs the numbers into 32 bits to apply the mask.
 */
#include "system/network/ipv4_address.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <optional>

namespace corvexa::system {
namespace {

constexpr std::array<int, 9> NETMASK_NUMBERS{0, 128, 192, 224, 240, 248, 252, 254, 255};

// One number of an address: digits only, 0 to 255, "0" the only one starting
// with a zero.
std::optional<int> address_number(const QString& part) {
  // The length limit keeps toInt() below at three digits at most, so it cannot overflow.
  if (part.isEmpty() || part.size() > 3) return std::nullopt;
  for (const QChar c : part) {
    // Compares with the ASCII digits, so signs, blanks and digits of other scripts are refused.
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  }
  if (part.size() > 1 && part.front() == QLatin1Char('0')) return std::nullopt;
  const int number = part.toInt();
  if (number > 255) return std::nullopt;
  return number;
}

std::optional<std::array<int, 4>> address_numbers(const QString& text) {
  // split() keeps empty parts: "1..2.3" gives four and fails on the empty one, "1.2.3.4." gives
  // five.
  const QStringList parts = text.split(QLatin1Char('.'));
  if (parts.size() != 4) return std::nullopt;
  std::array<int, 4> numbers{};
  for (int i = 0; i < 4; ++i) {
    const auto number = address_number(parts[i]);
    if (!number) return std::nullopt;
    numbers[std::size_t(i)] = *number;
  }
  return numbers;
}

quint32 address_value(const std::array<int, 4>& numbers) {
  quint32 value = 0;
  for (const int number : numbers) value = (value << 8) | quint32(number);
  return value;
}

}  // namespace

bool is_ipv4_address(const QString& text) { return address_numbers(text).has_value(); }

bool is_ipv4_netmask(const QString& text) {
  const auto numbers = address_numbers(text);
  if (!numbers) return false;
  for (const int number : *numbers) {
    if (std::find(NETMASK_NUMBERS.begin(), NETMASK_NUMBERS.end(), number) == NETMASK_NUMBERS.end())
      return false;
  }
  return true;
}

bool is_same_network(const QString& address, const QString& netmask, const QString& gateway) {
  const auto address_parts = address_numbers(address);
  const auto netmask_parts = address_numbers(netmask);
  const auto gateway_parts = address_numbers(gateway);
  if (!address_parts || !netmask_parts || !gateway_parts) return false;
  const quint32 mask = address_value(*netmask_parts);
  return (address_value(*address_parts) & mask) == (address_value(*gateway_parts) & mask);
}

}  // namespace corvexa::system
