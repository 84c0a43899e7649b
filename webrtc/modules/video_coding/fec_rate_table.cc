#include "webrtc/modules/video_coding/fec_rate_table.h"

#include <array>

namespace webrtc {
namespace {

// The table grows from three anchor rows, each known at a few loss bytes:
// an entry is the linear interpolation of its row's neighbouring points,
// and a row between anchors the linear interpolation of those, rounded.
// Both directions are non-decreasing and no entry exceeds 127.
struct Point {
  int loss_byte;
  int value;
};
struct AnchorRow {
  int row;
  Point points[6];
  int point_count;
};
constexpr AnchorRow kAnchors[] = {
    {0, {{0, 0}, {32, 0}, {40, 11}, {50, 39}, {128, 51}}, 5},
    {10, {{0, 0}, {1, 0}, {5, 43}, {30, 111}, {40, 127}, {128, 127}}, 6},
    {49, {{0, 0}, {1, 13}, {10, 85}, {28, 127}, {128, 127}}, 5},
};
constexpr int kAnchorCount = sizeof(kAnchors) / sizeof(kAnchors[0]);

// Rounds a / b to the nearest integer for a >= 0, b > 0.
constexpr int RoundedDivide(int a, int b) {
  return (2 * a + b) / (2 * b);
}

constexpr int Interpolate(int x, int x0, int y0, int x1, int y1) {
  return y0 + RoundedDivide((y1 - y0) * (x - x0), x1 - x0);
}

constexpr int AnchorValue(const AnchorRow& anchor, int loss_byte) {
  for (int i = 1; i < anchor.point_count; ++i) {
    const Point& a = anchor.points[i - 1];
    const Point& b = anchor.points[i];
    if (loss_byte <= b.loss_byte)
      return Interpolate(loss_byte, a.loss_byte, a.value, b.loss_byte, b.value);
  }
  return anchor.points[anchor.point_count - 1].value;
}

using Table = std::array<uint8_t, kFecRateTableRows * kFecRateTableLossBytes>;

constexpr Table MakeTable() {
  Table table{};
  for (int row = 0; row < static_cast<int>(kFecRateTableRows); ++row) {
    int upper = 1;
    while (upper < kAnchorCount - 1 && kAnchors[upper].row < row)
      ++upper;
    const AnchorRow& low = kAnchors[upper - 1];
    const AnchorRow& high = kAnchors[upper];
    for (int loss = 0; loss < static_cast<int>(kFecRateTableLossBytes); ++loss) {
      const int value = Interpolate(row, low.row, AnchorValue(low, loss), high.row,
                                    AnchorValue(high, loss));
      table[row * kFecRateTableLossBytes + loss] = static_cast<uint8_t>(value);
    }
  }
  return table;
}

constexpr Table kTable = MakeTable();

}  // namespace

uint8_t FecRateTableEntry(size_t rate_row, size_t loss_byte) {
  return kTable[rate_row * kFecRateTableLossBytes + loss_byte];
}

}  // namespace webrtc
