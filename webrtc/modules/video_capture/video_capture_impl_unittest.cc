/*
 * Drives VideoCaptureImpl::IncomingFrame with repeatable noise and checks what a registered sink
 * receives. A typical test builds a module, registers a recording sink, sets the rotation if it
 * matters, feeds a frame described by a VideoCaptureCapability and compares the record with the
 * input. Raw frames must arrive as tightly packed I420, while compressed access units must arrive
 * as the caller's own pointer. A refused frame must return -1. The last two tests cover
 * steady-state allocation and calls from several threads.
 */
#include "webrtc/modules/video_capture/video_capture_impl.h"

#include <stdint.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/allocation_counter/allocation_counter.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/recorded_trace_events.h"
#include "test/support/recording_frame_sink.h"
#include "webrtc/modules/video_capture/capture_frame_conversion.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {
namespace {

// Every "webrtc" trace point of this binary is enabled.
const bool kVideoCaptureTraceHooks = kiv_test::InstallTraceRecordingHooks();

// The base with no device, as the provider's modules are.
class PlainCaptureModule : public VideoCaptureImpl {};

// RefCountedObject supplies the reference counting, and the returned scoped_refptr takes the first
// reference, so a test's module lives until its last reference goes.
rtc::scoped_refptr<VideoCaptureImpl> MakeModule() {
  return new rtc::RefCountedObject<PlainCaptureModule>();
}

// source_width is the row length of the input in pixels and may exceed width when rows carry extra
// columns. It is passed separately so that tests can make the two disagree.
VideoCaptureCapability Capability(VideoType type, int width, int height, int source_width) {
  VideoCaptureCapability capability;
  capability.width = width;
  capability.height = height;
  capability.set_source_width(source_width);
  capability.max_fps = 30;
  capability.video_type = static_cast<int32_t>(type);
  return capability;
}

// A fixed seed gives the same bytes on each run. Noise, unlike a flat fill, makes a shifted row or
// a swapped plane show up in a byte comparison.
std::string Noise(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, 0);
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

// The pointer stays valid only while the string is neither resized nor destroyed.
uint8_t* Bytes(std::string& bytes) { return reinterpret_cast<uint8_t*>(&bytes[0]); }

// Both sides are odd because that is where rounding matters: the 4:2:0 layouts need chroma planes
// of 321x241, not 320x240.
TEST(CalcBufferSizeTest, GivesTheBytesOfEachType) {
  struct Case {
    int type;
    size_t size_641x481;
  };
  // 641 * 481 is 308321 luma bytes and 2 * 321 * 241 is 154722 chroma bytes. Rounding the chroma
  // sides down would give 461921 in total.
  constexpr size_t kPlanar = 641 * 481 + 2 * 321 * 241;  // 463043
  // Plain integers let the table hold values such as -1 as well. A type without a size computed
  // from its dimensions must give 0.
  const Case cases[] = {{0, 0},
                        {1, kPlanar},
                        {2, kPlanar},
                        {3, 3 * 641 * 481},
                        {4, 0},
                        {5, 4 * 641 * 481},
                        {6, 2 * 641 * 481},
                        {7, 2 * 641 * 481},
                        {8, 2 * 641 * 481},
                        {9, 2 * 641 * 481},
                        {10, kPlanar},
                        {11, 2 * 641 * 481},
                        {12, 0},
                        {13, kPlanar},
                        {14, kPlanar},
                        {15, 4 * 641 * 481},
                        {16, 0},
                        {17, 0},
                        {-1, 0}};
  EXPECT_EQ(463043u, kPlanar);
  for (const Case& c : cases)
    EXPECT_EQ(c.size_641x481, CalcBufferSize(static_cast<VideoType>(c.type), 641, 481)) << c.type;
}

TEST(VideoCaptureImplTest, DeliversFramesOfTheRightLengthOnly) {
  kiv_test::CapturingLogSink log;
  rtc::scoped_refptr<VideoCaptureImpl> module = MakeModule();
  kiv_test::RecordingFrameSink sink;
  module->RegisterCaptureDataCallback(&sink);
  // 640x480 in I420 takes 307200 luma bytes and two chroma planes of 76800, 460800 together.
  std::string frame = Noise(460800, 1);
  const VideoCaptureCapability vga = Capability(VideoType::kI420, 640, 480, 640);
  EXPECT_EQ(0, module->IncomingFrame(Bytes(frame), 460800, vga, 77));
  // One byte short is enough for refusal. The sink count of 1 below shows that this second frame
  // was not delivered.
  EXPECT_EQ(-1, module->IncomingFrame(Bytes(frame), 460799, vga, 78));
  EXPECT_EQ(1, log.Count("Wrong incoming frame length."));
  // ASSERT ends the test here, since records()[0] must not be read from an empty list.
  ASSERT_EQ(1u, sink.count());
  const auto record = sink.records()[0];
  EXPECT_EQ(640, record.width);
  EXPECT_EQ(480, record.height);
  EXPECT_EQ(77, record.ntp_time_ms);
  // Source width equals width, so there are no columns to drop and the output matches the input
  // byte for byte.
  EXPECT_EQ(frame, record.bytes);
}

// Every frame, delivered or refused, is a trace event with its capture time.
TEST(VideoCaptureImplTest, EachFrameIsATraceEventWithItsCaptureTime) {
  // No sink is registered, so the events cannot depend on delivery.
  rtc::scoped_refptr<VideoCaptureImpl> module = MakeModule();
  std::string frame = Noise(460800, 1);
  const VideoCaptureCapability vga = Capability(VideoType::kI420, 640, 480, 640);
  // Reading the flag confirms that the hooks were installed; without them the event list below
  // would stay empty.
  ASSERT_TRUE(kVideoCaptureTraceHooks);
  kiv_test::RecordedTraceEvents events;
  // This time does not fit in 32 bits; cut to 32 bits it would be traced as 705032704.
  EXPECT_EQ(0, module->IncomingFrame(Bytes(frame), 460800, vga, 5000000000LL));
  // A refused frame must still close its event, so the early return needs its "E" entry too.
  EXPECT_EQ(-1, module->IncomingFrame(Bytes(frame), 460799, vga, 78));
  EXPECT_EQ((std::vector<std::string>{"B webrtc VC::IncomingFrame capture_time:i=5000000000",
                                      "E webrtc VC::IncomingFrame",
                                      "B webrtc VC::IncomingFrame capture_time:i=78",
                                      "E webrtc VC::IncomingFrame"}),
            events.TextsNamed("VC::IncomingFrame"));
}

// Rows are 640 pixels apart in the input but 636 in the output, so the last 4 luma columns and the
// last 2 of each chroma row are dropped. The length still has to match the source width, which is
// why the full 460800 bytes are passed.
TEST(VideoCaptureImplTest, NarrowerWidthKeepsTheLeftColumnsOfEachRow) {
  rtc::scoped_refptr<VideoCaptureImpl> module = MakeModule();
  kiv_test::RecordingFrameSink sink;
  module->RegisterCaptureDataCallback(&sink);
  std::string frame = Noise(460800, 2);
  ASSERT_EQ(0, module->IncomingFrame(Bytes(frame), frame.size(),
                                     Capability(VideoType::kI420, 636, 480, 640), 0));
  ASSERT_EQ(1u, sink.count());
  const auto record = sink.records()[0];
  ASSERT_EQ(636, record.width);
  // First, middle and last rows reveal a wrong stride, whose error grows with y. Row 239 starts at
  // 152960 in the input and at 152004 in the output.
  for (int y : {0, 239, 479}) {
    EXPECT_EQ(frame.substr(y * 640, 636), record.bytes.substr(y * 636, 636)) << y;
  }
  // The U plane begins after the luma of its own buffer: at 305280 in the output and at 307200 in
  // the input.
  const size_t our_u = 636 * 480;
  const size_t their_u = 640 * 480;
  // Chroma strides are half the luma ones, so row 100 of U is 32000 bytes into the input plane and
  // 31800 into the output plane.
  EXPECT_EQ(frame.substr(their_u + 320 * 100, 318), record.bytes.substr(our_u + 318 * 100, 318));
}

// The lengths of the raw cases agree with a plausible reading of the geometry, such as 320 * 480 *
// 3 / 2 for a source width of 320. Comparing lengths alone would therefore let bad dimensions
// through.
TEST(VideoCaptureImplTest, RefusesGeometryThatWouldReadOutsideTheFrame) {
  struct Case {
    const char* what;
    VideoType type;
    int width, height, source_width;
    size_t length;
  };
  // The limit cases use YUY2 with one side of 2, which exceeds 16384 by a single pixel while
  // keeping the frame at about 64 KB. The negative height checks that the limit applies to its
  // magnitude.
  const Case cases[] = {
      {"source width below width", VideoType::kI420, 640, 480, 320, 320 * 480 * 3 / 2},
      {"zero width", VideoType::kI420, 0, 480, 640, 460800},
      {"negative width", VideoType::kI420, -640, 480, 640, 460800},
      {"zero height", VideoType::kI420, 640, 0, 640, 0},
      {"width above 16384", VideoType::kYUY2, 16385, 2, 16385, 2 * 16385 * 2},
      {"height above 16384", VideoType::kYUY2, 2, 16385, 2, 2 * 2 * 16385},
      {"bottom-up height above 16384", VideoType::kYUY2, 2, -16385, 2, 2 * 2 * 16385},
      {"source width above 16384", VideoType::kYUY2, 2, 2, 16386, 2 * 16386 * 2},
      {"source width 0 of an MJPEG frame", VideoType::kMJPEG, 640, 480, 0, 1000},
      {"zero-width access unit", VideoType::kH264, 0, 480, 0, 1000},
      {"bottom-up access unit", VideoType::kH264, 640, -480, 0, 1000},
  };
  // This buffer holds 65544 bytes, while some cases claim up to 460800. Refusal must therefore
  // come before the pixels are read.
  std::string frame = Noise(2 * 16386 * 2, 3);
  for (const Case& c : cases) {
    // A fresh log, module and sink for each case keep the counts at exactly one message and no
    // frames.
    kiv_test::CapturingLogSink log;
    rtc::scoped_refptr<VideoCaptureImpl> module = MakeModule();
    kiv_test::RecordingFrameSink sink;
    module->RegisterCaptureDataCallback(&sink);
    EXPECT_EQ(-1, module->IncomingFrame(Bytes(frame), c.length,
                                        Capability(c.type, c.width, c.height, c.source_width), 0))
        << c.what;
    EXPECT_EQ(1, log.Count("Wrong incoming frame length.")) << c.what;
    EXPECT_EQ(0u, sink.count()) << c.what;
  }
  // An access unit is handed on by pointer, so a null one has to be refused at the entry instead
  // of failing in a converter.
  rtc::scoped_refptr<VideoCaptureImpl> module = MakeModule();
  EXPECT_EQ(-1, module->IncomingFrame(nullptr, 1000, Capability(VideoType::kH264, 640, 480, 0), 0))
      << "null access unit";
}

// With a source width of 0 the computed size cannot be 1000, so the length check refuses the
// frame.
TEST(VideoCaptureImplTest, SourceWidthZeroFailsTheLengthCheckOfEveryRawType) {
  std::string frame = Noise(1000, 4);
  for (int type = 0; type <= 15; ++type) {
    // The length of an MJPEG frame does not follow from its dimensions; the geometry test covers
    // its zero source width.
    if (type == static_cast<int>(VideoType::kMJPEG)) continue;
    rtc::scoped_refptr<VideoCaptureImpl> module = MakeModule();
    EXPECT_EQ(-1, module->IncomingFrame(Bytes(frame), frame.size(),
                                        Capability(static_cast<VideoType>(type), 0, 480, 0), 0))
        << type;
  }
}

// An applied quarter turn swaps the sides, so 640x480 at 90 degrees arrives as 480x640 with
// rotation 0. When not applied, the frame keeps its sides and carries the angle for the consumer.
// Reporting the angle on a turned frame would make the consumer turn it twice.
TEST(VideoCaptureImplTest, RotationIsAppliedOrLeftToTheConsumer) {
  struct Case {
    bool apply;
    int degrees;
    int width, height;
    VideoRotation rotation;
  };
  const Case cases[] = {{true, 90, 480, 640, kVideoRotation_0},
                        {false, 90, 640, 480, kVideoRotation_90},
                        {true, 180, 640, 480, kVideoRotation_0},
                        {true, 270, 480, 640, kVideoRotation_0},
                        {false, 270, 640, 480, kVideoRotation_270},
                        {true, 45, 640, 480, kVideoRotation_0},
                        {false, 45, 640, 480, kVideoRotation_0}};
  std::string frame = Noise(460800, 5);
  for (const Case& c : cases) {
    rtc::scoped_refptr<VideoCaptureImpl> module = MakeModule();
    kiv_test::RecordingFrameSink sink;
    module->RegisterCaptureDataCallback(&sink);
    // The setter accepts 45 as well; the frame is then handled as unrotated.
    EXPECT_EQ(0, module->SetCaptureRotation(c.degrees));
    EXPECT_TRUE(module->SetApplyRotation(c.apply));
    EXPECT_EQ(c.apply, module->GetApplyRotation());
    ASSERT_EQ(0, module->IncomingFrame(Bytes(frame), frame.size(),
                                       Capability(VideoType::kI420, 640, 480, 640), 0));
    ASSERT_EQ(1u, sink.count());
    const auto record = sink.records()[0];
    EXPECT_EQ(c.width, record.width) << c.degrees << " " << c.apply;
    EXPECT_EQ(c.height, record.height) << c.degrees << " " << c.apply;
    EXPECT_EQ(c.rotation, record.rotation) << c.degrees << " " << c.apply;
    if (c.degrees == 45) EXPECT_EQ(frame, record.bytes) << "45 converts as 0";
  }
}

// A negative height means that the rows are stored last to first. The delivered frame has a
// positive height and its first row on top.
TEST(VideoCaptureImplTest, BottomUpFrameArrivesUpright) {
  constexpr int kWidth = 8;
  constexpr int kHeight = 4;
  rtc::scoped_refptr<VideoCaptureImpl> module = MakeModule();
  kiv_test::RecordingFrameSink sink;
  module->RegisterCaptureDataCallback(&sink);
  // 8x4 in I420 is 48 bytes: 32 of luma and 8 for each chroma plane.
  std::string frame = Noise(kWidth * kHeight * 3 / 2, 11);
  ASSERT_EQ(0, module->IncomingFrame(Bytes(frame), frame.size(),
                                     Capability(VideoType::kI420, kWidth, -kHeight, kWidth), 0));
  ASSERT_EQ(1u, sink.count());
  const auto record = sink.records()[0];
  EXPECT_EQ(kHeight, record.height);
  // Every plane's rows in reverse order.
  std::string upright;
  // Appends one plane to upright from its last row to its first; the luma call copies from offsets
  // 24, 16, 8 and 0. Because it appends, the calls must follow the plane order Y, U, V.
  auto flip = [&](size_t offset, int width, int height) {
    for (int y = height - 1; y >= 0; --y) upright += frame.substr(offset + y * width, width);
  };
  // The planes start at 0, 32 and 40, and each chroma plane has two rows of 4 bytes. Flipping the
  // buffer as a whole would mix the planes.
  flip(0, kWidth, kHeight);
  flip(kWidth * kHeight, kWidth / 2, kHeight / 2);
  flip(kWidth * kHeight * 5 / 4, kWidth / 2, kHeight / 2);
  EXPECT_EQ(upright, record.bytes);
}

TEST(VideoCaptureImplTest, AccessUnitsPassWithoutBufferAndKeepTheirRotation) {
  // A single int stands in for the encoded data although 12345 bytes are claimed, so the module
  // must pass the pointer on without reading through it.
  int handle = 0;
  for (bool apply : {false, true}) {
    rtc::scoped_refptr<VideoCaptureImpl> module = MakeModule();
    kiv_test::RecordingFrameSink sink;
    module->RegisterCaptureDataCallback(&sink);
    module->SetCaptureRotation(90);
    module->SetApplyRotation(apply);
    // Neither length relates to 1280x720: for an access unit the dimensions do not determine the
    // size.
    for (size_t length : {size_t{1}, size_t{12345}}) {
      EXPECT_EQ(0, module->IncomingFrame(reinterpret_cast<uint8_t*>(&handle), length,
                                         Capability(VideoType::kH264, 1280, 720, 0), 55));
    }
    const auto records = sink.records();
    ASSERT_EQ(2u, records.size());
    EXPECT_FALSE(records[1].has_buffer);
    // The same address shows that the data is not copied. A consumer can rely on it only as long
    // as the caller keeps the data alive.
    EXPECT_EQ(&handle, records[1].encoded_data);
    EXPECT_EQ(12345, records[1].encoded_size);
    EXPECT_EQ(1280, records[1].width);
    EXPECT_EQ(720, records[1].height);
    EXPECT_EQ(55, records[1].ntp_time_ms);
    // The pixels of an access unit cannot be turned here, so its consumer
    // must learn the rotation even when raw frames are turned.
    EXPECT_EQ(kVideoRotation_90, records[1].rotation) << apply;
  }
}

// Noise marked as MJPEG gets past the length check, so the failure comes from the decoder. The
// frame must be dropped there without reaching the sink.
TEST(VideoCaptureImplTest, FrameTheConverterRejectsIsDroppedWithItsType) {
  kiv_test::CapturingLogSink log;
  rtc::scoped_refptr<VideoCaptureImpl> module = MakeModule();
  kiv_test::RecordingFrameSink sink;
  module->RegisterCaptureDataCallback(&sink);
  std::string not_a_jpeg = Noise(4000, 6);
  EXPECT_EQ(-1, module->IncomingFrame(Bytes(not_a_jpeg), not_a_jpeg.size(),
                                      Capability(VideoType::kMJPEG, 64, 48, 64), 0));
  // The number in the message is the video_type of the rejected frame.
  EXPECT_TRUE(log.Contains("Failed to convert capture frame from type 12to I420."));
  EXPECT_EQ(0u, sink.count());
  // The same module is used again, to show that a failed conversion leaves nothing behind that
  // blocks later frames.
  std::string frame = Noise(64 * 48 * 3 / 2, 7);
  EXPECT_EQ(0, module->IncomingFrame(Bytes(frame), frame.size(),
                                     Capability(VideoType::kI420, 64, 48, 64), 0))
      << "the next frame is handled normally";
}

TEST(VideoCaptureImplTest, FramesWithoutCallbackAreDroppedQuietly) {
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  rtc::scoped_refptr<VideoCaptureImpl> module = MakeModule();
  kiv_test::RecordingFrameSink sink;
  module->RegisterCaptureDataCallback(&sink);
  // Registering first and then removing the sink also proves that the module no longer uses the
  // old pointer.
  module->DeregisterCaptureDataCallback();
  std::string frame = Noise(64 * 48 * 3 / 2, 8);
  // Having no receiver is not an error: the result is 0 and nothing is logged.
  EXPECT_EQ(0, module->IncomingFrame(Bytes(frame), frame.size(),
                                     Capability(VideoType::kI420, 64, 48, 64), 0));
  EXPECT_EQ(0u, sink.count());
  EXPECT_TRUE(log.lines().empty());
}

TEST(VideoCaptureImplTest, SteadyStateFramesAllocateNothing) {
  // A sink that keeps each frame until the next one, as an encoder would.
  struct HoldingSink : rtc::VideoSinkInterface<VideoFrame> {
    // Assigning held releases the previous buffer only when the next frame has arrived. The module
    // thus cannot write into the buffer it delivered last and needs at least one more to alternate
    // with.
    void OnFrame(const VideoFrame& frame) override { held = frame.video_frame_buffer(); }
    rtc::scoped_refptr<VideoFrameBuffer> held;
  } sink;
  rtc::scoped_refptr<VideoCaptureImpl> module = MakeModule();
  module->RegisterCaptureDataCallback(&sink);
  // NV12 with an applied quarter turn makes the measured path include both conversion and
  // rotation.
  module->SetCaptureRotation(90);
  module->SetApplyRotation(true);
  std::string frame = Noise(640 * 480 * 3 / 2, 10);
  const VideoCaptureCapability nv12 = Capability(VideoType::kNV12, 640, 480, 640);
  // These frames may allocate, which lets the buffers come into being before counting starts.
  for (int i = 0; i < 3; ++i) module->IncomingFrame(Bytes(frame), frame.size(), nv12, i);
  // The counter must start after the warm-up, or the first allocations would be counted.
  kiv_test::ScopedAllocationCounter allocations;
  for (int i = 0; i < 30; ++i)
    ASSERT_EQ(0, module->IncomingFrame(Bytes(frame), frame.size(), nv12, i));
  EXPECT_EQ(0, allocations.count());
}

// Registration, rotation changes and frames from three threads at once;
// ThreadSanitizer checks the lock order and the flag.
TEST(VideoCaptureImplTest, CallbackAndRotationChangesRaceFramesSafely) {
  rtc::scoped_refptr<VideoCaptureImpl> module = MakeModule();
  // The sink must outlive both threads, as the registration thread keeps handing out its address.
  kiv_test::RecordingFrameSink sink;
  std::atomic<bool> done{false};
  std::thread settings([&] {
    for (int i = 0; !done; ++i) {
      // The angle repeats after 4 steps and the flag after 3, so the loop runs through the 12
      // combinations of both.
      module->SetCaptureRotation((i % 4) * 90);
      module->SetApplyRotation(i % 3 == 0);
    }
  });
  std::thread registration([&] {
    for (int i = 0; !done; ++i) {
      if (i % 2)
        module->RegisterCaptureDataCallback(&sink);
      else
        module->DeregisterCaptureDataCallback();
    }
  });
  std::string frame = Noise(64 * 48 * 3 / 2, 9);
  for (int i = 0; i < 300; ++i) {
    // The result must be 0 whether or not a sink is registered at that moment. EXPECT is used
    // because an ASSERT would return with the threads still joinable, which ends the process.
    EXPECT_EQ(0, module->IncomingFrame(Bytes(frame), frame.size(),
                                       Capability(VideoType::kI420, 64, 48, 64), i));
  }
  // Both loops run until this flag is set, so joining before it would never return.
  done = true;
  settings.join();
  registration.join();
  for (const auto& record : sink.records()) {
    // A 64x48 frame becomes 48 wide only by a quarter turn. Such a frame must report rotation 0,
    // which shows that one frame never mixes an old flag with a new one.
    const bool turned = record.width == 48;
    EXPECT_EQ(turned ? 64 : 48, record.height);
    EXPECT_TRUE(!turned || record.rotation == kVideoRotation_0);
  }
}

}  // namespace
}  // namespace webrtc
