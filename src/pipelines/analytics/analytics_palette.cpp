/*
 * Hands out shape colours from a list of 50 fixed tints that random_color uses up from the front,
 * switching to random channel values once it is empty.
 */
#include "pipelines/analytics/analytics_palette.h"

#include <QRandomGenerator>
#include <array>

namespace corvexa::pipelines {

namespace {

constexpr int TINT_STEPS = 10;
using TintRow = std::array<const char*, TINT_STEPS>;

constexpr std::array<TintRow, 5> TINT_ROWS{{
    {"#C23B23", "#C84F39", "#CE624F", "#D47665", "#DA897B", "#E19D91", "#E7B1A7", "#EDC4BD",
     "#F3D8D3", "#F9EBE9"},
    {"#03C03C", "#1CC650", "#35CD63", "#4FD377", "#68D98A", "#81E09E", "#9AE6B1", "#B3ECC5",
     "#CDF2D8", "#E6F9EC"},
    {"#EADA52", "#ECDE63", "#EEE175", "#F0E586", "#F2E997", "#F5EDA9", "#F7F0BA", "#F9F4CB",
     "#FBF8DC", "#FDFBEE"},
    {"#976ED7", "#A17DDB", "#AC8BDF", "#B69AE3", "#C1A8E7", "#CBB7EB", "#D5C5EF", "#E0D4F3",
     "#EAE2F7", "#F5F1FB"},
    {"#579ABE", "#68A4C5", "#79AECB", "#89B8D2", "#9AC2D8", "#ABCDDF", "#BCD7E5", "#CDE1EC",
     "#DDEBF2", "#EEF5F9"},
}};

// bounded(7) gives 0 to 6, so the result runs from 32 * 1 = 32 to 32 * 7 = 224.
int random_level() { return 32 * (1 + QRandomGenerator::global()->bounded(7)); }

}  // namespace

Palette create_palette() {
  Palette palette;
  palette.reserve(TINT_STEPS * static_cast<int>(TINT_ROWS.size()));
  // The step is the outer loop, so the list starts #C23B23, #03C03C, #EADA52, #976ED7, #579ABE and
  // only then returns to the first row with #C84F39.
  for (int step = 0; step < TINT_STEPS; ++step)
    for (const TintRow& row : TINT_ROWS) palette << QColor(QString::fromLatin1(row[step]));
  return palette;
}

QColor random_color(Palette& palette) {
  if (!palette.isEmpty()) return palette.takeFirst();
  return QColor(random_level(), random_level(), random_level());
}

}  // namespace corvexa::pipelines
