#include "ua/provider/modules/encoded_unit_fragments.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"

namespace {

std::vector<uint8_t> Units(const std::vector<size_t>& sizes, size_t start_code) {
  std::vector<uint8_t> bytes;
  for (size_t size : sizes) {
    bytes.insert(bytes.end(), start_code - 1, 0);
    bytes.push_back(1);
    bytes.push_back(0x41);  // a slice header byte, then filler that holds no start code
    bytes.insert(bytes.end(), size - 1, 0x55);
  }
  return bytes;
}

TEST(EncodedUnitFragmentsTest, FragmentsLieAtThePayloadsWhateverTheStartCodes) {
  webrtc::RTPFragmentationHeader fragments;
  const std::vector<uint8_t> four = Units({10, 4, 20, 1000}, 4);
  ASSERT_TRUE(EncodedUnitFragments(four.data(), four.size(), &fragments));
  ASSERT_EQ(fragments.fragmentation_count, 4);
  const size_t offsets[] = {4, 18, 26, 50};
  const size_t lengths[] = {10, 4, 20, 1000};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(fragments.fragmentation_offset[i], offsets[i]);
    EXPECT_EQ(fragments.fragmentation_length[i], lengths[i]);
  }
  const std::vector<uint8_t> three = Units({10, 4, 20, 1000}, 3);
  ASSERT_TRUE(EncodedUnitFragments(three.data(), three.size(), &fragments));
  const size_t three_offsets[] = {3, 16, 23, 46};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(fragments.fragmentation_offset[i], three_offsets[i]);

  webrtc::RTPFragmentationHeader untouched;
  const std::vector<uint8_t> none(64, 0x55);
  EXPECT_FALSE(EncodedUnitFragments(none.data(), none.size(), &untouched));
  EXPECT_EQ(untouched.fragmentation_count, 0);
}

// An application encoder replaying x264's stream, whose units follow both
// three- and four-byte start codes: the units rebuilt from the fragments
// decode in ffmpeg to the stream's own pictures.
TEST(EncodedUnitFragmentsTest, X264UnitsRebuiltFromTheFragmentsDecodeAsTheStream) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  kiv_test::ScopedTempDir dir;
  const std::string stream =
      kiv_test::MakeX264Stream(dir.path(), "mixed.264", "176x144", 10, {"--slices", "3"});
  ASSERT_FALSE(stream.empty());
  const std::vector<uint8_t> bytes = kiv_test::ReadFileBytes(stream);
  webrtc::RTPFragmentationHeader fragments;
  ASSERT_TRUE(EncodedUnitFragments(bytes.data(), bytes.size(), &fragments));
  int after_three_byte_codes = 0;
  std::vector<uint8_t> rebuilt;
  for (int i = 0; i < fragments.fragmentation_count; ++i) {
    const size_t offset = fragments.fragmentation_offset[i];
    after_three_byte_codes += offset < 4 || bytes[offset - 4] != 0;
    rebuilt.insert(rebuilt.end(), {0, 0, 0, 1});
    rebuilt.insert(rebuilt.end(), bytes.begin() + offset,
                   bytes.begin() + offset + fragments.fragmentation_length[i]);
  }
  ASSERT_GT(after_three_byte_codes, 0) << "the stream must mix start codes to show anything";
  const std::string copy = dir.File("rebuilt.264");
  ASSERT_TRUE(kiv_test::WriteFileBytes(copy, rebuilt));
  const std::vector<std::string> original = kiv_test::FrameMd5(stream, {"-f", "h264"});
  ASSERT_EQ(original.size(), 10u);
  EXPECT_EQ(kiv_test::FrameMd5(copy, {"-f", "h264"}), original);
}

}  // namespace
