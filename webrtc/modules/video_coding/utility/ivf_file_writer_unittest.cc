/*
 * Checks the IVF writer by reading back the bytes it leaves on disk. Each test opens a writer on a
 * temporary path or a special descriptor, feeds it hand-made images and compares header fields,
 * records and log lines with values worked out by hand. The frame count is right only once the
 * writer has closed, so the tests destroy it, or let the byte limit close it, before they look at
 * that field. The last test hands real H.264 and VP9 streams to ffprobe and ffmpeg.
 */
#include "webrtc/modules/video_coding/utility/ivf_file_writer.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"
#include "webrtc/modules/video_coding/test/packet_sequence_builder.h"

namespace webrtc {
namespace {

using Bytes = std::vector<uint8_t>;

// The spare byte keeps the allocation non-empty for an empty payload; `length` leaves it out, so
// it is not written.
EncodedVideoImage Image(const Bytes& bytes, uint32_t width, uint32_t height, uint32_t rtp_timestamp,
                        int64_t capture_time_ms = 0) {
  EncodedVideoImage image;
  image.buffer.reset(new uint8_t[bytes.size() + 1]);
  if (!bytes.empty()) memcpy(image.buffer.get(), bytes.data(), bytes.size());
  image.length = bytes.size();
  image.capacity = bytes.size() + 1;
  image.encoded_width = width;
  image.encoded_height = height;
  image.timestamp = rtp_timestamp;
  image.capture_time_ms = capture_time_ms;
  image.complete = true;
  return image;
}

// The cast to uint8_t comes before widening because char may be signed: the first byte of 90000
// (0x90, 0x5f, 0x01, 0x00) would otherwise extend its sign over the upper bits.
uint64_t LittleEndian(const std::string& bytes, size_t offset, size_t size) {
  uint64_t value = 0;
  for (size_t i = 0; i < size; ++i) value |= uint64_t{static_cast<uint8_t>(bytes[offset + i])} << (8 * i);
  return value;
}

class IvfFileWriterTest : public ::testing::Test {
 protected:
  // O_TRUNC empties the file on each call, so one path serves several writers in a test, provided
  // the earlier one has closed.
  std::unique_ptr<IvfFileWriter> Open(size_t byte_limit = 0) {
    return IvfFileWriter::Wrap(
        rtc::File(open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)), byte_limit);
  }
  std::string Contents() const { return kiv_test::ScopedTempDir::ReadFile(path_); }

  // Declared before path_, whose initializer uses it.
  kiv_test::ScopedTempDir dir_;
  const std::string path_ = dir_.File("out.ivf");
};

TEST_F(IvfFileWriterTest, HeaderAndFrameRecordsForEachCodec) {
  struct Case {
    VideoCodecType type;
    const char* fourcc;
    const char* name;
  };
  const Case cases[] = {{kVideoCodecVP8, "VP80", "VP8"},
                        {kVideoCodecVP9, "VP90", "VP9"},
                        {kVideoCodecH264, "H264", "H264"}};
  for (const Case& c : cases) {
    kiv_test::CapturingLogSink log;
    std::unique_ptr<IvfFileWriter> writer = Open();
    const Bytes frame(17, 0x5a);
    // Timestamps start at 3000, because a first one of 0 would switch the file to capture times.
    for (uint32_t i = 0; i < 3; ++i) {
      ASSERT_TRUE(writer->WriteFrame(Image(frame, 640, 360, 3000 + 3000 * i), c.type)) << c.name;
    }
    EXPECT_EQ(1, log.CountExact(std::string("Created IVF file for codec data of type ") + c.name +
                                " at resolution 640 x 360, using 90kHz clock resolution."));
    // Closing puts the count of 3 into the header, which says 0 until then.
    writer.reset();
    const std::string file = Contents();
    ASSERT_EQ(32u + 3 * (12 + 17), file.size());
    EXPECT_EQ("DKIF", file.substr(0, 4));
    EXPECT_EQ(0u, LittleEndian(file, 4, 2));
    EXPECT_EQ(32u, LittleEndian(file, 6, 2));
    EXPECT_EQ(c.fourcc, file.substr(8, 4));
    EXPECT_EQ(640u, LittleEndian(file, 12, 2));
    EXPECT_EQ(360u, LittleEndian(file, 14, 2));
    EXPECT_EQ(90000u, LittleEndian(file, 16, 4));
    EXPECT_EQ(1u, LittleEndian(file, 20, 4));
    EXPECT_EQ(3u, LittleEndian(file, 24, 4));
    EXPECT_EQ(0u, LittleEndian(file, 28, 4));
    for (size_t i = 0; i < 3; ++i) {
      // Records of 12 + 17 = 29 bytes start at 32, 61 and 90, and the file ends at 119.
      const size_t record = 32 + i * (12 + 17);
      EXPECT_EQ(17u, LittleEndian(file, record, 4));
      EXPECT_EQ(3000 + 3000 * i, LittleEndian(file, record + 4, 8));
      EXPECT_EQ(std::string(17, 0x5a), file.substr(record + 12, 17));
    }
  }
}

// With capture times the header's time base is 1000 and the records hold milliseconds. The first
// record takes 12 + 2 = 14 bytes, so the second starts at 46 and its timestamp at 50.
TEST_F(IvfFileWriterTest, RtpTimestampZeroSelectsCaptureTimes) {
  kiv_test::CapturingLogSink log;
  std::unique_ptr<IvfFileWriter> writer = Open();
  ASSERT_TRUE(writer->WriteFrame(Image({1, 2}, 176, 144, 0, 5000), kVideoCodecH264));
  ASSERT_TRUE(writer->WriteFrame(Image({3}, 176, 144, 0, 5033), kVideoCodecH264));
  EXPECT_EQ(1, log.Count("using 1kHz clock resolution."));
  writer.reset();
  const std::string file = Contents();
  EXPECT_EQ(1000u, LittleEndian(file, 16, 4));
  EXPECT_EQ(5000u, LittleEndian(file, 32 + 4, 8));
  EXPECT_EQ(5033u, LittleEndian(file, 32 + 14 + 4, 8));
}

// The second timestamp is smaller as a 32-bit number but lies 0x2000 ahead across the wrap, so it
// is stored as 2^32 + 0x1000. The 8-byte field has room for it.
TEST_F(IvfFileWriterTest, RtpTimestampsAreUnwrapped) {
  std::unique_ptr<IvfFileWriter> writer = Open();
  ASSERT_TRUE(writer->WriteFrame(Image({1}, 176, 144, 0xfffff000u), kVideoCodecVP8));
  ASSERT_TRUE(writer->WriteFrame(Image({1}, 176, 144, 0x1000u), kVideoCodecVP8));
  writer.reset();
  EXPECT_EQ(0x100001000u, LittleEndian(Contents(), 32 + 13 + 4, 8));
}

// The header goes out before the limit is checked, so a first frame that is too large still leaves
// 32 bytes. A file of exactly 100 bytes is allowed; the one-byte frame after it would need 113.
TEST_F(IvfFileWriterTest, ByteLimitClosesTheFile) {
  kiv_test::CapturingLogSink log;
  std::unique_ptr<IvfFileWriter> writer = Open(100);
  // 32 + 12 + 60 = 104 bytes.
  EXPECT_FALSE(writer->WriteFrame(Image(Bytes(60, 1), 176, 144, 90), kVideoCodecH264));
  EXPECT_EQ(1, log.CountExact("Closing IVF file due to reaching size limit: 100 bytes."));
  // This frame would fit (32 + 12 + 1 = 45), but the file is already closed.
  EXPECT_FALSE(writer->WriteFrame(Image(Bytes(1, 1), 176, 144, 180), kVideoCodecH264));
  EXPECT_EQ(32u, Contents().size());

  writer = Open(100);
  ASSERT_TRUE(writer->WriteFrame(Image(Bytes(56, 1), 176, 144, 90), kVideoCodecH264));  // 100.
  EXPECT_FALSE(writer->WriteFrame(Image(Bytes(1, 1), 176, 144, 180), kVideoCodecH264));
  const std::string file = Contents();
  ASSERT_EQ(100u, file.size());
  EXPECT_EQ(1u, LittleEndian(file, 24, 4));  // Rewritten when closing at the limit.
}

// Odd sizes and timestamps are logged, not refused, so all four records are written. The 0 x 0
// frame skips the size comparison. An equal timestamp counts as not increasing, and each one is
// compared with the frame just before it, even if that one was itself reported.
TEST_F(IvfFileWriterTest, WarnsAndStillWrites) {
  kiv_test::CapturingLogSink log;
  std::unique_ptr<IvfFileWriter> writer = Open();
  ASSERT_TRUE(writer->WriteFrame(Image({1}, 320, 240, 9000), kVideoCodecVP9));
  ASSERT_TRUE(writer->WriteFrame(Image({2}, 0, 0, 12000), kVideoCodecVP9));
  EXPECT_EQ(0, log.Count("Incomig frame"));
  ASSERT_TRUE(writer->WriteFrame(Image({3}, 640, 480, 12000), kVideoCodecVP9));
  EXPECT_EQ(1, log.CountExact("Incomig frame has diffferent resolution then previous: (320x240) -> (640x480)"));
  EXPECT_EQ(1, log.CountExact("Timestamp no increasing: 12000 -> 12000"));
  ASSERT_TRUE(writer->WriteFrame(Image({4}, 320, 240, 6000), kVideoCodecVP9));
  EXPECT_EQ(1, log.CountExact("Timestamp no increasing: 12000 -> 6000"));
  writer.reset();
  const std::string file = Contents();
  EXPECT_EQ(4u, LittleEndian(file, 24, 4));
  // The 640 x 480 frame did not change the size taken from the first frame.
  EXPECT_EQ(320u, LittleEndian(file, 12, 2));
  EXPECT_EQ(32u + 4 * 13, file.size());
}

// Both frames lacking a dimension fail before the header is built, and the I420 frame fails at the
// codec tag, still before a write. Since no frame has been counted, the fourth attempt sets size,
// codec and time base afresh.
TEST_F(IvfFileWriterTest, FramesThatCannotStartTheFile) {
  kiv_test::CapturingLogSink log;
  std::unique_ptr<IvfFileWriter> writer = Open();
  EXPECT_FALSE(writer->WriteFrame(Image({1}, 0, 144, 90), kVideoCodecH264));
  EXPECT_FALSE(writer->WriteFrame(Image({1}, 176, 0, 90), kVideoCodecH264));
  EXPECT_FALSE(writer->WriteFrame(Image({1}, 176, 144, 90), kVideoCodecI420));
  EXPECT_EQ(1, log.CountExact("Unknown CODEC type: 3"));
  EXPECT_EQ(0u, Contents().size());  // Nothing written: the frame without size writes no header.
  // The file stays open for a frame that can start it.
  ASSERT_TRUE(writer->WriteFrame(Image({7}, 176, 144, 90), kVideoCodecH264));
  writer.reset();
  const std::string file = Contents();
  EXPECT_EQ(1u, LittleEndian(file, 24, 4));
  EXPECT_EQ(32u + 13, file.size());
}

TEST_F(IvfFileWriterTest, NoFrameLeavesAnEmptyFile) {
  Open().reset();
  EXPECT_TRUE(Contents().empty());
  // A default rtc::File is not open, so WriteFrame returns false before it looks at the frame.
  EXPECT_FALSE(IvfFileWriter::Wrap(rtc::File(), 0)->WriteFrame(Image({1}, 16, 16, 9), kVideoCodecVP8));
}

TEST_F(IvfFileWriterTest, WriteFailuresAreReported) {
  kiv_test::CapturingLogSink log;
  // On Linux /dev/full accepts the seek but fails writes for lack of space, which gets past the
  // rewind and reaches the header's write error.
  std::unique_ptr<IvfFileWriter> writer =
      IvfFileWriter::Wrap(rtc::File(open("/dev/full", O_WRONLY | O_CLOEXEC)), 0);
  EXPECT_FALSE(writer->WriteFrame(Image({1}, 16, 16, 9), kVideoCodecVP8));
  EXPECT_EQ(1, log.CountExact("Unable to write IVF header for ivf output file."));
  // A pipe cannot seek back to the header.
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  writer = IvfFileWriter::Wrap(rtc::File(fds[1]), 0);
  EXPECT_FALSE(writer->WriteFrame(Image({1}, 16, 16, 9), kVideoCodecVP8));
  EXPECT_EQ(1, log.CountExact("Unable to rewind ivf output file."));
  // Only the read end is closed here; the write end belongs to the writer.
  close(fds[0]);
}

// ffprobe reads our H.264 and VP9 files with their size and frame count,
// and ffmpeg decodes them to the source streams' frames.
TEST_F(IvfFileWriterTest, FfmpegReadsTheFiles) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "x264, ffmpeg or ffprobe missing";
  // Access unit delimiters let SplitAtDelimiters cut the stream into one piece per picture, and
  // without B-frames coding order is display order.
  const std::string h264 = kiv_test::MakeX264Stream(dir_.path(), "s.264", "352x288", 10,
                                                     {"--aud", "--bframes", "0"});
  // Alternate reference frames are off, so no hidden frame upsets the count of 10.
  const std::string vp9 = kiv_test::MakeVpxIvf(dir_.path(), "s.ivf", "libvpx-vp9", "176x144", 10,
                                               {"-b:v", "200k", "-auto-alt-ref", "0"});
  ASSERT_FALSE(h264.empty());
  ASSERT_FALSE(vp9.empty());
  struct Case {
    std::string source;
    std::vector<std::string> source_format;
    std::vector<Bytes> frames;
    VideoCodecType type;
    const char* codec_name;
    uint32_t width;
    uint32_t height;
  };
  const Case cases[] = {
      {h264, {"-f", "h264"},
       PacketSequenceBuilder::SplitAtDelimiters(kiv_test::ReadFileBytes(h264)), kVideoCodecH264,
       "h264", 352, 288},
      {vp9, {}, kiv_test::ReadIvfFrames(vp9), kVideoCodecVP9, "vp9", 176, 144},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(10u, c.frames.size()) << c.codec_name;
    {
      // The inner scope destroys the writer, so the file is complete before ffprobe opens it.
      std::unique_ptr<IvfFileWriter> writer = Open();
      for (size_t i = 0; i < c.frames.size(); ++i) {
        ASSERT_TRUE(writer->WriteFrame(Image(c.frames[i], c.width, c.height, 3000 * (i + 1)), c.type));
      }
    }
    // With -count_frames ffprobe decodes the stream and counts what it gets, so nb_read_frames
    // does not rest on the header's count.
    const std::string probe = kiv_test::RunTool(
        {"ffprobe", "-v", "error", "-count_frames", "-show_entries",
         "stream=codec_name,width,height,nb_read_frames", "-of", "default=noprint_wrappers=1", path_});
    EXPECT_EQ("codec_name=" + std::string(c.codec_name) + "\nwidth=" + std::to_string(c.width) +
                  "\nheight=" + std::to_string(c.height) + "\nnb_read_frames=10\n",
              probe);
    const std::vector<std::string> expected = kiv_test::FrameMd5(c.source, c.source_format);
    // Guards the comparison below: two empty lists from a failed tool would also be equal.
    EXPECT_EQ(10u, expected.size());
    EXPECT_EQ(expected, kiv_test::FrameMd5(path_));
  }
}

}  // namespace
}  // namespace webrtc
