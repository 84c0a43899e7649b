#include "ua/api/linux_api/linux_client_api/target_bitrate_table.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr int kColumnRates[] = {5, 10, 15, 20, 30};
constexpr size_t kColumns = sizeof(kColumnRates) / sizeof(kColumnRates[0]);

struct Row {
  int64_t pixels;
  int kbps[kColumns];
};

// Rows in increasing pixel order. The 32400-pixel row is lower than the row
// above it; the table is kept as it has always been.
constexpr Row kRows[] = {
    {14400, {9, 17, 25, 34, 50}},          {19200, {10, 20, 30, 40, 60}},
    {32400, {9, 17, 26, 34, 51}},          {43200, {15, 30, 45, 60, 90}},
    {57600, {15, 30, 45, 60, 90}},         {76800, {20, 40, 60, 80, 120}},
    {101760, {26, 53, 79, 105, 158}},      {129600, {30, 60, 90, 120, 180}},
    {172800, {40, 80, 120, 160, 240}},     {230400, {83, 165, 248, 330, 495}},
    {307200, {110, 220, 330, 440, 660}},   {403200, {180, 360, 540, 720, 1080}},
    {691200, {250, 500, 750, 1000, 1500}}, {921600, {400, 800, 1200, 1600, 2400}},
    {2457600, {500, 1000, 1500, 2000, 3000}},
    {3686400, {800, 1600, 2400, 3200, 4800}},
    {8294400, {1000, 2000, 3000, 4000, 6000}},
};
constexpr size_t kRowCount = sizeof(kRows) / sizeof(kRows[0]);

// Lower and upper row around `pixels`. Above the last row the pair is (last,
// first), so the formula extrapolates along the line through both ends.
void FindRows(int64_t pixels, size_t* lower, size_t* upper) {
  if (pixels <= kRows[0].pixels) {
    *lower = *upper = 0;
    return;
  }
  for (size_t i = 1; i < kRowCount; ++i) {
    if (pixels == kRows[i].pixels) {
      *lower = *upper = i;
      return;
    }
    if (pixels < kRows[i].pixels) {
      *lower = i - 1;
      *upper = i;
      return;
    }
  }
  *lower = kRowCount - 1;
  *upper = 0;
}

// Lower and upper column around `fps`; above 30 fps the pair is (30 fps,
// 5 fps) for extrapolation.
void FindColumns(int fps, size_t* lower, size_t* upper) {
  if (fps <= kColumnRates[0]) {
    *lower = *upper = 0;
    return;
  }
  for (size_t i = 1; i < kColumns; ++i) {
    if (fps == kColumnRates[i]) {
      *lower = *upper = i;
      return;
    }
    if (fps < kColumnRates[i]) {
      *lower = i - 1;
      *upper = i;
      return;
    }
  }
  *lower = kColumns - 1;
  *upper = 0;
}

}  // namespace

void GetTargetBitrateRange(int width, int height, int fps, int* lower, int* upper) {
  int64_t pixels = static_cast<int64_t>(width) * height;
  if (width == 0 || height == 0)
    pixels = 307200;
  if (fps < 1 || fps > 119)
    fps = 15;

  size_t row_l, row_u, col_l, col_u;
  FindRows(pixels, &row_l, &row_u);
  FindColumns(fps, &col_l, &col_u);
  const Row& l = kRows[row_l];
  const Row& u = kRows[row_u];

  // Weights in single precision, as the published values were computed.
  float t = 0.f;
  if (col_l != col_u) {
    t = static_cast<float>(kColumnRates[col_u] - fps) /
        static_cast<float>(kColumnRates[col_u] - kColumnRates[col_l]);
  }
  float o = 0.f;
  if (row_l != row_u) {
    o = static_cast<float>(u.pixels - pixels) / static_cast<float>(u.pixels - l.pixels);
  }
  auto across_columns = [&](const Row& row) {
    if (col_l == col_u)
      return row.kbps[col_u];
    return static_cast<int>(row.kbps[col_u] * (1.f - t) + row.kbps[col_l] * t);
  };

  int value = across_columns(u);
  if (row_l != row_u) {
    int a = across_columns(l);
    value = static_cast<int>(value * (1.f - o) + a * o);
  }
  *lower = value;
  *upper = 2 * value;
}
