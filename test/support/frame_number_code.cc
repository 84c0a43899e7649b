#include "test/support/frame_number_code.h"

#include <string.h>

#include <vector>

#include "test/support/video_tools.h"

namespace kiv_test {
namespace {

constexpr uint8_t kBlack = 16;
constexpr uint8_t kWhite = 235;
constexpr int kBits = 16;

// The second row's word: the complement of the number times an odd
// constant (a one-to-one map that spreads each bit over the higher ones).
// A complement alone let a picture the decoder patched from two others
// read as a third: macroblock columns of one beside those of the other
// keep each column's bit and its complement, so a mix of frames 60 and 200
// could read as 252 (a picture "seen before it was pushed").
uint16_t CheckWord(uint16_t number) { return static_cast<uint16_t>(~(number * 0x9E37u)); }

// The code's bits, cell by cell: the number, then its check word.
bool CellBit(uint16_t number, int row, int column) {
  const uint16_t word = row == 0 ? number : CheckWord(number);
  return (word >> (kBits - 1 - column)) & 1;
}

// The left edge of the code in a picture `width` wide.
int CodeLeft(int width) { return (width - kFrameCodeWidth) / 2 / 2 * 2; }

}  // namespace

SentRegion VisibleRegion(int width, int height, int sent_width, int sent_height) {
  SentRegion region{0, 0, sent_width, sent_height};
  if (width <= 0 || height <= 0) return region;
  // An aspect within 5 % is the same picture stretched to whole macroblocks
  // (640x360 as 640x368), and so is a scaled-down picture whose height is
  // its scaled height made whole macroblocks (320x180 as 320x192, 7 % taller);
  // else the side the received aspect leaves shorter is cropped.
  const double change = static_cast<double>(sent_width) * height / (static_cast<double>(width) * sent_height);
  if (change > 0.95 && change < 1.05) return region;
  const int64_t scaled_height = static_cast<int64_t>(sent_height) * width / sent_width;
  if ((scaled_height + 15) / 16 * 16 == height) return region;
  // A crop for a 4:3 profile may have been stretched the same way (480x360
  // as 480x368, 240x180 as 240x192): its aspect is the 4:3 one.
  const int four_three_height = width * 3 / 4;
  const int shown_height =
      (four_three_height + 15) / 16 * 16 == height ? four_three_height : height;
  if (static_cast<int64_t>(sent_width) * shown_height > static_cast<int64_t>(width) * sent_height) {
    region.width =
        static_cast<int>(static_cast<int64_t>(sent_height) * width / shown_height) / 2 * 2;
    region.x = (sent_width - region.width) / 2 / 2 * 2;
  } else {
    region.height =
        static_cast<int>(static_cast<int64_t>(sent_width) * shown_height / width) / 2 * 2;
    region.y = (sent_height - region.height) / 2 / 2 * 2;
  }
  return region;
}

void StampFrameNumber(uint8_t* i420, int width, int height, uint16_t number) {
  uint8_t* u = i420 + static_cast<size_t>(width) * height;
  const int chroma_width = (width + 1) / 2;
  uint8_t* v = u + static_cast<size_t>(chroma_width) * ((height + 1) / 2);
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < kBits; ++column) {
      const uint8_t luma = CellBit(number, row, column) ? kWhite : kBlack;
      const int x0 = CodeLeft(width) + column * kFrameCodeCell, y0 = row * kFrameCodeCell;
      for (int y = y0; y < y0 + kFrameCodeCell; ++y)
        memset(i420 + static_cast<size_t>(y) * width + x0, luma, kFrameCodeCell);
      for (int y = y0 / 2; y < (y0 + kFrameCodeCell) / 2; ++y) {
        memset(u + static_cast<size_t>(y) * chroma_width + x0 / 2, 128, kFrameCodeCell / 2);
        memset(v + static_cast<size_t>(y) * chroma_width + x0 / 2, 128, kFrameCodeCell / 2);
      }
    }
  }
}

std::optional<uint16_t> ReadFrameNumber(const uint8_t* i420, int width, int height,
                                        int sent_width, int sent_height) {
  if (width <= 0 || height <= 0 || sent_width < kFrameCodeWidth || sent_height < kFrameCodeHeight)
    return std::nullopt;
  const SentRegion region = VisibleRegion(width, height, sent_width, sent_height);
  const double sx = static_cast<double>(width) / region.width;
  const double sy = static_cast<double>(height) / region.height;
  const int left = CodeLeft(sent_width) - region.x, top = -region.y;
  uint16_t bits[2] = {0, 0};
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < kBits; ++column) {
      // The mean of the cell's middle half, where the rescaled cell's
      // edges and the encoder's block edges do not reach.
      const int cell_x = left + column * kFrameCodeCell, cell_y = top + row * kFrameCodeCell;
      const int x0 = static_cast<int>((cell_x + kFrameCodeCell / 4) * sx);
      const int x1 = static_cast<int>((cell_x + 3 * kFrameCodeCell / 4) * sx);
      const int y0 = static_cast<int>((cell_y + kFrameCodeCell / 4) * sy);
      const int y1 = static_cast<int>((cell_y + 3 * kFrameCodeCell / 4) * sy);
      if (x0 < 0 || y0 < 0) return std::nullopt;
      long sum = 0, count = 0;
      for (int y = y0; y < y1 && y < height; ++y) {
        for (int x = x0; x < x1 && x < width; ++x, ++count)
          sum += i420[static_cast<size_t>(y) * width + x];
      }
      if (count == 0) return std::nullopt;
      bits[row] = static_cast<uint16_t>(bits[row] << 1 | (sum / count > (kBlack + kWhite) / 2));
    }
  }
  if (CheckWord(bits[0]) != bits[1]) return std::nullopt;
  return bits[0];
}

std::string MakeNumberedVideo(const std::string& dir, const std::string& name,
                              const std::string& pattern, int width, int height, int frames,
                              std::string* why) {
  const std::string path = dir + "/" + name;
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string output = RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi",
                                      "-i", pattern + "=size=" + size + ":rate=30", "-frames:v",
                                      std::to_string(frames), "-pix_fmt", "yuv420p", "-f",
                                      "rawvideo", path});
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  const size_t frame_bytes =
      static_cast<size_t>(width) * height + 2 * static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2);
  if (bytes.size() != frame_bytes * frames) {
    *why = "ffmpeg made " + std::to_string(bytes.size()) + " bytes of " + pattern + ": " + output;
    return "";
  }
  for (int i = 0; i < frames; ++i)
    StampFrameNumber(bytes.data() + frame_bytes * i, width, height, static_cast<uint16_t>(i));
  if (!WriteFileBytes(path, bytes)) {
    *why = "cannot write " + path;
    return "";
  }
  return path;
}

}  // namespace kiv_test
