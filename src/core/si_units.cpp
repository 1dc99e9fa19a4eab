/*
 * Scales a number to a decimal prefix by truncating its base-10 logarithm and finding that
 * exponent in a table of ranges. Zero, numbers whose exponent truncates to 0 and numbers outside
 * the table come back unscaled with an empty prefix.
 */
#include "core/si_units.h"

#include <cmath>

namespace corvexa {
namespace {

struct Prefix {
  int low;
  int high;
  double multiplier;
  const char* name;
};

constexpr Prefix PREFIXES[] = {
    {1, 1, 1e1, "da"},     {2, 5, 1e3, "k"},      {6, 8, 1e6, "M"},      {9, 11, 1e9, "G"},
    {12, 14, 1e12, "T"},   {15, 17, 1e15, "P"},   {18, 18, 1e18, "E"},   {-1, -1, 1e1, "d"},
    {-2, -2, 1e2, "c"},    {-3, -3, 1e3, "m"},    {-6, -4, 1e6, "u"},    {-9, -7, 1e9, "n"},
    {-12, -10, 1e12, "p"}, {-15, -13, 1e15, "f"}, {-18, -16, 1e18, "a"},
};

const Prefix* find_prefix(int exponent) {
  for (const Prefix& prefix : PREFIXES) {
    if (exponent >= prefix.low && exponent <= prefix.high) return &prefix;
  }
  return nullptr;
}

}  // namespace

std::pair<double, QString> SiUnits::convert(double number) {
  if (number == 0) return {0, QString()};
  int exponent = int(std::trunc(std::log10(std::fabs(number))));
  if (exponent == 0) return {number, QString()};
  // Truncation goes towards zero, so a negative exponent must drop by one to name the right range:
  // 0.05 has log10 near -1.3, which becomes -1, then -2, giving 5 c.
  if (exponent < 0) --exponent;
  const Prefix* prefix = find_prefix(exponent);
  if (!prefix) return {number, QString()};  // beyond exa or atto: leave as it is
  const double value = exponent > 0 ? number / prefix->multiplier : number * prefix->multiplier;
  return {value, QString::fromLatin1(prefix->name)};
}

}  // namespace corvexa
