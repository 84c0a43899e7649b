/*
 * Checks the H.264 factory functions and runs x264-made streams through both decoders they can
 * return. Each stream test encodes a clip per case, splits it into access units, feeds one unit
 * per Decode call and compares the result with what the ffmpeg tools make of the source file. For
 * the pass-through decoder the frames also travel through a render queue into a sink, which
 * collects their encoded bytes for the test to wait on. The decoder switch is process-wide, so a
 * scoped guard sets it and turns it off again.
 */
#include "webrtc/modules/video_coding/codecs/h264/include/h264.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/ffmpeg_raw_video.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/api/video/encoded_data_holder.h"
#include "webrtc/common_video/incoming_video_stream.h"
#include "webrtc/modules/video_coding/codecs/fakeh264/fake_openh264_decoder_impl.h"
#include "webrtc/modules/video_coding/codecs/h264/openh264_decoder_impl.h"
#include "webrtc/modules/video_coding/test/fake_video_codecs.h"
#include "webrtc/modules/video_coding/test/frame_planes.h"
#include "webrtc/modules/video_coding/test/packet_sequence_builder.h"

namespace webrtc {
namespace {

class ScopedFakeDecoderSwitch {
 public:
  // The switch must be on before CreateH264Decoder runs, since the kind is chosen there. The
  // destructor also runs when a failed ASSERT returns early, so later tests start with the switch
  // off.
  explicit ScopedFakeDecoderSwitch(bool on) { KivGlobalConfig::EnableFake264Decoder(on); }
  ~ScopedFakeDecoderSwitch() { KivGlobalConfig::EnableFake264Decoder(false); }
};

// The access units of the pass-through frames a render queue hands on.
class AccessUnitSink : public rtc::VideoSinkInterface<VideoFrame> {
 public:
  void OnFrame(const VideoFrame& frame) override {
    auto* holder = static_cast<EncodedDataHolder*>(frame.encoded_data());
    // The lock covers the list because OnFrame may run on the render queue's thread while the test
    // waits in WaitFor.
    std::lock_guard<std::mutex> lock(mutex_);
    // A frame without encoded data still adds an empty entry. The count therefore keeps step with
    // the frames, and the loss shows up as a mismatch at that index.
    units_.emplace_back();
    if (holder) units_.back().assign(holder->data(), holder->data() + frame.encoded_size());
    changed_.notify_all();
  }
  std::vector<std::vector<uint8_t>> WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    // On timeout this falls through and returns whatever has arrived, so a lost frame fails the
    // caller's comparison instead of hanging the test.
    changed_.wait_for(lock, std::chrono::seconds(30), [&] { return units_.size() >= count; });
    return units_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::vector<uint8_t>> units_;
};

TEST(H264FactoryTest, MakesTheEncoderAndTheDecoderTheSwitchSelectsAtEachCall) {
  kiv_test::CapturingLogSink log;
  EXPECT_TRUE(IsH264CodecSupported());
  std::unique_ptr<VideoEncoder> encoder = CreateH264Encoder("H264", {});
  ASSERT_TRUE(encoder);
  EXPECT_STREQ("OpenH264", encoder->ImplementationName());
  EXPECT_TRUE(log.Contains("Creating H264EncoderImpl."));

  ScopedFakeDecoderSwitch fake(true);
  std::unique_ptr<VideoDecoder> pass_through = CreateH264Decoder();
  EXPECT_NE(nullptr, dynamic_cast<FakeOpenh264DecoderImpl*>(pass_through.get()));
  EXPECT_TRUE(log.Contains("Creating FakeOpenh264DecoderImpl."));
  // Switched off by hand while the guard is still in scope, to show that the next call reads the
  // new value; the guard's destructor then merely repeats the setting.
  KivGlobalConfig::EnableFake264Decoder(false);
  std::unique_ptr<VideoDecoder> real = CreateH264Decoder();
  EXPECT_NE(nullptr, dynamic_cast<Openh264DecoderImpl*>(real.get()));
  EXPECT_TRUE(log.Contains("Creating Openh264DecoderImpl."));
  // A decoder made earlier keeps its kind.
  EXPECT_NE(nullptr, dynamic_cast<FakeOpenh264DecoderImpl*>(pass_through.get()));
}

// The real boundary: x264 streams of every profile and size leave the
// pass-through decoder and the render queue byte for byte, and their
// concatenation decodes to the file's frames.
TEST(H264FactoryTest, PassThroughDeliversX264AccessUnitsUnchanged) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "x264, ffmpeg or ffprobe missing";
  struct Case {
    const char* profile;
    const char* size;
    int frames;
  };
  const Case cases[] = {{"baseline", "176x144", 20},
                        {"main", "640x360", 12},
                        {"high", "1280x720", 8},
                        {"high", "1920x1080", 4}};
  ScopedFakeDecoderSwitch fake(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.profile) + " " + c.size);
    kiv_test::ScopedTempDir dir("kiv_pass_through_");
    // The --aud option puts a delimiter before each access unit, which is what the split below
    // relies on. With four slices per picture, NAL units alone would not show where a frame ends.
    const std::string source =
        kiv_test::MakeX264Stream(dir.path(), "s.h264", c.size, c.frames,
                                 {"--aud", "--profile", c.profile, "--slices", "4"});
    ASSERT_FALSE(source.empty());
    const std::vector<std::vector<uint8_t>> units =
        PacketSequenceBuilder::SplitAtDelimiters(kiv_test::ReadFileBytes(source));
    // One unit per coded frame is the basis for using the same index for units, callbacks and
    // timestamps below.
    ASSERT_EQ(static_cast<size_t>(c.frames), units.size());

    std::unique_ptr<VideoDecoder> decoder = CreateH264Decoder();
    RecordingDecodeCallback callback;
    ASSERT_EQ(0, decoder->InitDecode(nullptr, 1));
    decoder->RegisterDecodeCompleteCallback(&callback);
    AccessUnitSink sink;
    // Declared after the sink, so it is destroyed first and never holds a pointer to a dead sink.
    IncomingVideoStream stream(10, &sink);
    for (size_t i = 0; i < units.size(); ++i) {
      ASSERT_EQ(0, decoder->Decode(MakeEncodedImage(units[i], static_cast<uint32_t>(3000 * i)),
                                   false, nullptr, nullptr, 0));
      // The callback has to fire once within each Decode call. Being an ASSERT, this also guards
      // the index on the next line.
      ASSERT_EQ(i + 1, callback.frames.size());
      const VideoFrame& frame = callback.frames[i].frame;
      // The timestamp given to unit i must come back on its frame: unit 5 goes in with 15000 and
      // has to come out with 15000.
      EXPECT_EQ(3000 * i, frame.timestamp());
      EXPECT_TRUE(callback.frames[i].qp.has_value());
      stream.OnFrame(frame);
    }
    const std::vector<std::vector<uint8_t>> rendered = sink.WaitFor(units.size());
    // Compares order, count and bytes together, so a dropped, swapped or altered unit fails here.
    EXPECT_EQ(units, rendered);
    std::vector<uint8_t> delivered;
    for (const std::vector<uint8_t>& unit : rendered) {
      delivered.insert(delivered.end(), unit.begin(), unit.end());
    }
    const std::string path = dir.File("delivered.h264");
    ASSERT_TRUE(kiv_test::WriteFileBytes(path, delivered));
    const std::vector<std::string> expected = kiv_test::FrameMd5(source);
    // Without this count, two empty lists from a failed ffmpeg run would compare equal and the
    // test would pass without checking anything.
    ASSERT_EQ(static_cast<size_t>(c.frames), expected.size());
    EXPECT_EQ(expected, kiv_test::FrameMd5(path));
  }
}

// The real decoder behind the wrapper: x264 streams of CAVLC and CABAC
// profiles, one access unit per call, come out as ffmpeg decodes them.
TEST(H264FactoryTest, RealDecoderGivesFfmpegsPicturesFrameForFrame) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "x264, ffmpeg or ffprobe missing";
  struct Case {
    const char* profile;
    const char* size;
    int frames;
  };
  // 1080p is coded as 1088 lines and cropped by the SPS.
  const Case cases[] = {{"baseline", "176x144", 20},
                        {"main", "640x360", 12},
                        {"high", "1280x720", 6},
                        {"high", "1920x1080", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.profile) + " " + c.size);
    kiv_test::ScopedTempDir dir("kiv_real_decoder_");
    // With no B-frames the coding order is the display order, so each unit can yield its own
    // picture at once and index i means the same frame on both sides. A key frame interval of at
    // most 8 makes the 20-frame case cross several key frames.
    const std::string source = kiv_test::MakeX264Stream(
        dir.path(), "s.h264", c.size, c.frames,
        {"--aud", "--profile", c.profile, "--bframes", "0", "--slices", "4", "--keyint", "8"});
    ASSERT_FALSE(source.empty());
    const std::vector<std::vector<uint8_t>> units =
        PacketSequenceBuilder::SplitAtDelimiters(kiv_test::ReadFileBytes(source));
    ASSERT_EQ(static_cast<size_t>(c.frames), units.size());

    std::unique_ptr<VideoDecoder> decoder = CreateH264Decoder();
    // No guard is set in this test, so this confirms that the switch is off and that the real
    // decoder is being measured.
    ASSERT_NE(nullptr, dynamic_cast<Openh264DecoderImpl*>(decoder.get()));
    RecordingDecodeCallback callback;
    ASSERT_EQ(0, decoder->InitDecode(nullptr, 1));
    decoder->RegisterDecodeCompleteCallback(&callback);
    std::vector<std::string> ours;
    for (size_t i = 0; i < units.size(); ++i) {
      ASSERT_EQ(0, decoder->Decode(MakeEncodedImage(units[i], static_cast<uint32_t>(3000 * i)),
                                   false, nullptr, nullptr, 0));
      ASSERT_EQ(i + 1, callback.frames.size());
      EXPECT_EQ(3000 * i, callback.frames[i].frame.timestamp());
      // Hashes the decoded pixels. For 1080p the hash matches only if the 8 extra coded lines are
      // cropped away.
      ours.push_back(kiv_test::Md5Hex(FramePlanes(callback.frames[i].frame)));
    }
    std::vector<std::string> theirs = kiv_test::FrameMd5(source);
    // Strips the padding in front of ffmpeg's hashes, which Md5Hex output is compared against. The
    // pass-through test needs no such step because both of its lists come from FrameMd5.
    for (std::string& hash : theirs) hash.erase(0, hash.find_first_not_of(' '));
    EXPECT_EQ(theirs, ours);
  }
}

}  // namespace
}  // namespace webrtc
