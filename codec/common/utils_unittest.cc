// PSNR against ffmpeg's psnr filter, and the bounded text helpers.

#include "codec/common/utils.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace wels {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

TEST(PsnrTest, IdenticalNullAndOppositePlanes) {
  std::vector<uint8_t> a(kWidth * kHeight, 0), b(kWidth * kHeight, 255);
  EXPECT_FLOAT_EQ(99.99f, WelsCalcPsnr(a.data(), kWidth, a.data(), kWidth, kWidth, kHeight));
  // With no rows the sum stays 0, which counts as equal even though the planes differ.
  EXPECT_FLOAT_EQ(99.99f, WelsCalcPsnr(a.data(), kWidth, b.data(), kWidth, kWidth, 0));
  EXPECT_FLOAT_EQ(-1.0f, WelsCalcPsnr(nullptr, kWidth, a.data(), kWidth, kWidth, kHeight));
  EXPECT_FLOAT_EQ(-1.0f, WelsCalcPsnr(a.data(), kWidth, nullptr, kWidth, kWidth, kHeight));
  // 65025 per sample over 1080p passes 32 bits: a wrapped sum would not give 0 dB.
  EXPECT_NEAR(0.0f, WelsCalcPsnr(a.data(), kWidth, b.data(), kWidth, kWidth, kHeight), 1e-6);
}

TEST(PsnrTest, MatchesFfmpegPsnrOnA1080pPair) {
  if (system("command -v ffmpeg >/dev/null") != 0) GTEST_SKIP() << "ffmpeg missing";
  // A fixed seed gives the same planes on every run.
  std::mt19937 rng(85);
  std::string a(kWidth * kHeight, 0), b(kWidth * kHeight, 0);
  for (int i = 0; i < kWidth * kHeight; ++i) {
    a[i] = static_cast<char>(rng() & 0xff);
    // Adds noise from -10 to 10. The cast wraps at the ends of the range, so 250 + 10 becomes 4,
    // and a few samples differ by far more than 10.
    b[i] = static_cast<char>(static_cast<uint8_t>(a[i]) + static_cast<int>(rng() % 21) - 10);
  }
  // mkdtemp replaces the X characters in place, so this must be a writable array.
  char dir[] = "/tmp/psnr_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string pa = std::string(dir) + "/a.gray", pb = std::string(dir) + "/b.gray";
  for (const auto& [path, bytes] : {std::make_pair(pa, &a), std::make_pair(pb, &b)}) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fwrite(bytes->data(), 1, bytes->size(), f);
    fclose(f);
  }
  const std::string raw = " -f rawvideo -pix_fmt gray -s 1920x1080 -i ";
  const std::string command = "ffmpeg -hide_banner -nostats" + raw + pa + raw + pb +
                              " -lavfi psnr -f null - 2>&1 | grep -o 'average:[0-9.]*'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(nullptr, pipe);
  double reference = 0;
  const int fields = fscanf(pipe, "average:%lf", &reference);
  pclose(pipe);
  // The files are removed before the parse is checked, so a failed match leaves nothing behind.
  unlink(pa.c_str());
  unlink(pb.c_str());
  rmdir(dir);
  ASSERT_EQ(1, fields);
  // The planes carry a stride wider than the picture.
  std::vector<uint8_t> wa(2048 * kHeight, 1), wb(2048 * kHeight, 2);
  // The padding after each row holds 1 in one plane and 2 in the other, so a loop that ran past
  // the width would add to the sum.
  for (int y = 0; y < kHeight; ++y) {
    memcpy(&wa[y * 2048], &a[y * kWidth], kWidth);
    memcpy(&wb[y * 2048], &b[y * kWidth], kWidth);
  }
  EXPECT_NEAR(reference, WelsCalcPsnr(wa.data(), 2048, wb.data(), 2048, kWidth, kHeight), 0.01);
}

TEST(TextTest, CopyAndAppendStayWithinTheBufferAndTerminate) {
  char buffer[8];
  memset(buffer, 'z', sizeof(buffer));
  // Seven of the ten characters fit beside the terminator, and the length of the cut text is
  // returned.
  EXPECT_EQ(7, WelsCopyText(buffer, sizeof(buffer), "0123456789"));
  EXPECT_STREQ("0123456", buffer);
  WelsCopyText(buffer, sizeof(buffer), "ab");
  // Two characters are there, so five more fit.
  WelsAppendText(buffer, sizeof(buffer), "cdefghij");
  EXPECT_STREQ("abcdefg", buffer);
  // Returns the full length of ten, unlike the copy, although only seven digits are stored.
  EXPECT_EQ(10, WelsFormatText(buffer, sizeof(buffer), "%d", 1234567890));
  EXPECT_STREQ("1234567", buffer);
}

TEST(TimeTest, FormatsTheWallClockAndLeavesNothingWhenItDoesNotFit) {
  SWelsTime now;
  ASSERT_EQ(0, WelsTimeNow(&now));
  EXPECT_LT(WelsTimeMillis(&now), 1000);
  char text[32];
  EXPECT_EQ(4, WelsFormatTime(text, sizeof(text), "%Y", &now));
  // Filled without a terminator, so the empty text below must come from the function itself. The
  // date needs ten characters and cannot fit.
  char tiny[3] = {'x', 'x', 'x'};
  EXPECT_EQ(0, WelsFormatTime(tiny, sizeof(tiny), "%Y-%m-%d", &now));
  EXPECT_STREQ("", tiny);
}

}  // namespace
}  // namespace wels
