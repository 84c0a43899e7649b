/*
 * Sends frames through a VideoSinkAdapter and checks what its sink receives against ffmpeg, the
 * source bytes or expected values. Two roads are covered: OnFrame takes a webrtc::VideoFrame to a
 * RecordingProviderSink, and ConvertAndForward takes an SdkVideoFrame to a RecordingSdkSink.
 * Delivery happens inside the call, so a test reads its recorder straight afterwards. A kept
 * record holds plane pointers and not pixels, so a test that looks through them needs the adapter
 * and the source buffer still alive.
 */
#include "ua/provider/modules/video_sink_adapter.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/ffmpeg_raw_video.h"
#include "test/support/i420_bytes.h"
#include "test/support/video_tools.h"
#include "ua/provider/test_support/recording_provider_sink.h"
#include "ua/provider/test_support/test_picture.h"
#include "webrtc/api/video/encoded_data_holder.h"
#include "webrtc/modules/video_capture/capture_frame_conversion.h"

namespace {

// An SDK sink with fixed wants that keeps its frames' bytes.
class RecordingSdkSink : public SdkFrameSink {
 public:
  explicit RecordingSdkSink(SinkWants wants) : wants_(wants) {}
  SinkWants GetWants() override { return wants_; }
  // The copied record still points into the sender's memory, so the pixels are taken here, during
  // the call. Both vectors grow together: pixels[i] belongs to records[i], and is an empty string
  // for a frame that is not I420 or has no planes.
  void OnFrame(const SdkVideoFrame& frame) override {
    records.push_back(frame);
    pixels.push_back(frame.type == SdkVideoFrame::kI420 && frame.planes[0] ? RecordingProviderSink::Pixels(frame)
                                                                            : std::string());
  }
  std::vector<SdkVideoFrame> records;
  std::vector<std::string> pixels;

 private:
  // Fixed for the sink's life, so the wants a test hands the adapter's constructor agree with what
  // GetWants answers later.
  const SinkWants wants_;
};

// Fields not set here keep the defaults of ProviderSinkWants.
ProviderSinkWants Target(int width, int height, int mode) {
  ProviderSinkWants wants;
  wants.width = width;
  wants.height = height;
  wants.scale_mode = mode;
  return wants;
}

// A picture whose every luma value is 200 and chroma 60 and 90, unlike the
// black of padding.
rtc::scoped_refptr<webrtc::I420Buffer> Flat(int width, int height) {
  rtc::scoped_refptr<webrtc::I420Buffer> buffer = webrtc::I420Buffer::Create(width, height);
  memset(buffer->MutableDataY(), 200, static_cast<size_t>(buffer->StrideY()) * height);
  // Chroma rows are half the luma rows rounded up, so that an odd height keeps its last one: 181
  // rows of luma have 91 of chroma. Stride times rows fills the row padding as well.
  memset(buffer->MutableDataU(), 60, static_cast<size_t>(buffer->StrideU()) * ((height + 1) / 2));
  memset(buffer->MutableDataV(), 90, static_cast<size_t>(buffer->StrideV()) * ((height + 1) / 2));
  return buffer;
}

// The render time of 1234 ms and the rotation of 90 are unlike the defaults, so a record that
// shows them must have taken them from the frame.
webrtc::VideoFrame FrameOf(const rtc::scoped_refptr<webrtc::VideoFrameBuffer>& buffer) {
  return webrtc::VideoFrame(buffer, 0, 1234, webrtc::kVideoRotation_90);
}

// The tests check the result for an empty string before they use it, since a missing picture would
// make the comparisons meaningless.
std::string Testsrc(int width, int height) { return TestPicture("testsrc", width, height, "yuv420p"); }

TEST(VideoSinkAdapterTest, OnFrameSwapsTheTargetToTheFrameOrientationAndStretches) {
  RecordingProviderSink consumer;
  // A portrait target for a landscape frame: 480 x 640 has to turn into 640 x 480. Mode 3 then
  // stretches 16:9 to 4:3 with neither bars nor a crop.
  VideoSinkAdapter adapter(&consumer, Target(480, 640, 3));
  adapter.OnFrame(FrameOf(Flat(1280, 720)));
  ASSERT_EQ(consumer.frames().size(), 1u);
  const SdkVideoFrame record = consumer.frames()[0].record;
  EXPECT_EQ(record.width, 640);
  EXPECT_EQ(record.height, 480);
  EXPECT_EQ(record.type, SdkVideoFrame::kI420);
  // On this road a picture travels in its planes alone; data stays null while data_length still
  // states the I420 size, 640 * 480 * 3 / 2 = 460800.
  EXPECT_EQ(record.data, nullptr);
  EXPECT_EQ(record.data_length, webrtc::CalcBufferSize(webrtc::VideoType::kI420, 640, 480));
  EXPECT_EQ(record.rotation, 90);
  EXPECT_EQ(record.timestamp_ms, 1234);
  // No tuple was set on this adapter, so the delivery takes the unlabelled road.
  EXPECT_FALSE(consumer.frames()[0].labelled);
  // The swap stays: a second landscape frame keeps 640 x 480.
  EXPECT_EQ(adapter.target_width(), 640);
  adapter.OnFrame(FrameOf(Flat(1280, 720)));
  EXPECT_EQ(consumer.frames()[1].record.width, 640);
}

TEST(VideoSinkAdapterTest, PadModeAddsBlackBarsAtTheSourceScale) {
  struct Case {
    int source_width, source_height, target_width, target_height;
    int out_width, out_height, left, top;
  };
  // Padding keeps the source's scale, so the output can be larger than the target. 640 x 360 for a
  // 4:3 target gets (480 - 360) / 2 = 60 rows on top. 640 x 480 for a 16:9 target keeps its 480
  // rows and needs 480 * 16 / 9 = 853.3 columns, which come out as 856, with (856 - 640) / 2 = 108
  // on the left.
  const Case cases[] = {
      {640, 360, 640, 480, 640, 480, 0, 60},
      {640, 480, 640, 360, 856, 480, 108, 0},
      // An odd height: its last row and chroma row copied once.
      {320, 181, 320, 240, 320, 240, 0, 30},
  };
  for (const Case& c : cases) {
    const std::string source = Testsrc(c.source_width, c.source_height);
    ASSERT_FALSE(source.empty());
    RecordingProviderSink consumer;
    VideoSinkAdapter adapter(&consumer, Target(c.target_width, c.target_height, 1));
    adapter.OnFrame(FrameOf(kiv_test::I420FromBytes(source, c.source_width, c.source_height)));
    ASSERT_EQ(consumer.frames().size(), 1u);
    const SdkVideoFrame record = consumer.frames()[0].record;
    ASSERT_EQ(record.width, c.out_width);
    ASSERT_EQ(record.height, c.out_height);
    // The picture sits unchanged at its offset, and everything else is
    // black: Y 0, U and V 128 (chroma samples shared with a picture row
    // belong to the picture).
    rtc::scoped_refptr<webrtc::I420Buffer> picture = webrtc::I420Buffer::Copy(
        c.source_width, c.source_height,
        record.planes[0] + c.top * record.strides[0] + c.left, record.strides[0],
        record.planes[1] + c.top / 2 * record.strides[1] + c.left / 2, record.strides[1],
        record.planes[2] + c.top / 2 * record.strides[2] + c.left / 2, record.strides[2]);
    // Compared byte for byte: padding may move the picture but must not resample it.
    EXPECT_TRUE(kiv_test::I420Bytes(*picture) == source)
        << c.source_width << "x" << c.source_height << " to " << c.target_width << "x"
        << c.target_height;
    // The rectangle is half open. With top 60 and height 360, rows 60 to 419 are inside and row
    // 420 is already bar.
    auto outside = [](int x, int y, int left, int top, int width, int height) {
      return x < left || x >= left + width || y < top || y >= top + height;
    };
    // Errors are counted and checked once after the loops, so a wrong bar gives one failure and
    // not one for each pixel.
    int bar_pixels = 0;
    int bar_errors = 0;
    for (int y = 0; y < c.out_height; ++y) {
      for (int x = 0; x < c.out_width; ++x) {
        if (!outside(x, y, c.left, c.top, c.source_width, c.source_height)) continue;
        ++bar_pixels;
        bar_errors += record.planes[0][y * record.strides[0] + x] != 0;
      }
    }
    // The same scan on the chroma planes, with sizes rounded up and offsets halved. The 181-row
    // picture at top 30 covers chroma rows 15 to 105, which is 91 rows.
    for (int y = 0; y < (c.out_height + 1) / 2; ++y) {
      for (int x = 0; x < (c.out_width + 1) / 2; ++x) {
        if (!outside(x, y, c.left / 2, c.top / 2, (c.source_width + 1) / 2,
                     (c.source_height + 1) / 2))
          continue;
        bar_errors += record.planes[1][y * record.strides[1] + x] != 128;
        bar_errors += record.planes[2][y * record.strides[2] + x] != 128;
      }
    }
    // Shows that the scan really met the bars: 640 x 480 less 640 x 360 leaves 76800 pixels.
    // Without this a scan that skipped everything would pass with no errors.
    EXPECT_EQ(bar_pixels, c.out_width * c.out_height - c.source_width * c.source_height);
    EXPECT_EQ(bar_errors, 0);
    // The first chroma sample lies in a bar in each case, because either left or top is above
    // zero.
    EXPECT_EQ(record.planes[2][0], 128);
  }
}

TEST(VideoSinkAdapterTest, CropAndScaleModesMeetFfmpegFilters) {
  const std::string source = Testsrc(640, 480);
  ASSERT_FALSE(source.empty());
  struct Case {
    int mode, target_width, target_height;
    const char* filter;  // empty: the frame goes on unchanged
  };
  // The crops follow from the aspect ratios. 640 x 480 cut to 16:9 keeps 640 * 9 / 16 = 360 rows
  // from row (480 - 360) / 2 = 60; cut to a square it keeps 480 columns from column (640 - 480) /
  // 2 = 80. The last two rows show that an unknown mode and a target with a zero side both leave
  // the frame alone.
  const Case cases[] = {
      {2, 640, 360, "crop=640:360:0:60,scale=640:360"},
      {2, 320, 240, ""},  // same aspect: unchanged, whatever the size
      {4, 320, 240, "scale=320:240"},
      {6, 320, 240, "scale=320:240"},
      {4, 360, 360, "crop=480:480:80:0,scale=360:360"},
      {3, 320, 320, "scale=320:320"},
      // ffmpeg pads with limited-range black (Y 16), we with Y 0: the bars
      // alone cost some dB.
      {5, 320, 180, "pad=854:480:106:0:black,scale=320:180"},
      {9, 320, 180, ""},
      {4, 0, 240, ""},
  };
  for (const Case& c : cases) {
    RecordingProviderSink consumer;
    VideoSinkAdapter adapter(&consumer, Target(c.target_width, c.target_height, c.mode));
    // Kept in a local so that the luma pointer can be compared after the call.
    rtc::scoped_refptr<webrtc::I420Buffer> buffer = kiv_test::I420FromBytes(source, 640, 480);
    adapter.OnFrame(FrameOf(buffer));
    ASSERT_EQ(consumer.frames().size(), 1u);
    const SdkVideoFrame record = consumer.frames()[0].record;
    // The same address, and not just equal pixels, proves that nothing was copied.
    if (std::string(c.filter).empty()) {
      EXPECT_EQ(record.planes[0], buffer->DataY()) << "mode " << c.mode << ": passed by reference";
      continue;
    }
    ASSERT_EQ(record.width, c.target_width) << "mode " << c.mode;
    ASSERT_EQ(record.height, c.target_height) << "mode " << c.mode;
    const std::string theirs =
        kiv_test::FfmpegRawVideo("yuv420p", 640, 480, source, c.filter, "yuv420p");
    // Two scalers do not agree bit for bit, so likeness is measured and not equality.
    const double psnr = kiv_test::FfmpegPsnr(c.target_width, c.target_height, theirs,
                                             consumer.frames()[0].pixels);
    // 30 dB for scaled pictures; mode 5 gets 25 because of the differing black of the bars.
    EXPECT_GT(psnr, c.mode == 5 ? 25.0 : 30.0) << "mode " << c.mode << " " << c.filter;
  }
}

// A received access unit as the pass-through decoder makes it: a frame
// over a holder of the unit's bytes.
class ReceivedUnit {
 public:
  // The members are built in the order of their declaration, and frame_ is made from holder_, so
  // holder_ has to stay declared first.
  explicit ReceivedUnit(const std::vector<uint8_t>& bytes)
      : holder_(webrtc::CopyIntoEncodedDataHolder(bytes.data(), bytes.size())),
        frame_(holder_, 0, 77, webrtc::kVideoRotation_180, 1280, 720) {
    // The frame's constructor is given a pointer and a picture size but no byte count, which has
    // to be set apart.
    frame_.set_encoded_size(static_cast<int64_t>(bytes.size()));
  }
  // Gives up the reference taken in the constructor. The holder can go away here, so a test must
  // keep the unit in scope for as long as it compares pointers to it.
  ~ReceivedUnit() { holder_->Release(); }
  // Two copies would each release the same reference, so copying is ruled out.
  ReceivedUnit(const ReceivedUnit&) = delete;
  ReceivedUnit& operator=(const ReceivedUnit&) = delete;
  const webrtc::VideoFrame& frame() const { return frame_; }
  // Untyped, as tests compare it with record.data for identity and do not read through it.
  const void* holder() const { return holder_; }

 private:
  webrtc::EncodedDataHolder* const holder_;
  webrtc::VideoFrame frame_;
};

// The unit that the tests below count as a key frame; kPUnit is the one they count as depending on
// earlier pictures.
const std::vector<uint8_t> kIdrUnit = {0, 0, 0, 1, 0x67, 0x42, 0, 0, 0, 1, 0x68, 0xce,
                                       0, 0, 0, 1, 0x65, 1, 2, 3};
const std::vector<uint8_t> kPUnit = {0, 0, 0, 1, 0x41, 9, 8, 7};

TEST(VideoSinkAdapterTest, PassThroughFramesCarryTheirUnitAndTheTupleMakesThemLabelled) {
  uint8_t unit[] = {0, 0, 0, 1, 0x65, 1, 2, 3};
  // First an application's own unit: the frame is laid directly over the array, with no holder and
  // no tuple, and the sink must be given that same pointer.
  webrtc::VideoFrame frame(unit, 0, 77, webrtc::kVideoRotation_180, 1280, 720);
  frame.set_encoded_size(sizeof(unit));
  {
    RecordingProviderSink consumer;
    VideoSinkAdapter adapter(&consumer, Target(0, 0, 1));
    adapter.OnFrame(frame);
    ASSERT_EQ(consumer.frames().size(), 1u);
    const SdkVideoFrame record = consumer.frames()[0].record;
    EXPECT_EQ(record.type, SdkVideoFrame::kPassThrough);
    EXPECT_EQ(record.data, unit);
    EXPECT_EQ(record.data_length, sizeof(unit));
    EXPECT_EQ(record.width, 1280);
    EXPECT_EQ(record.rotation, 180);
    EXPECT_FALSE(consumer.frames()[0].labelled);
  }
  // This has to be a key frame: with a tuple set, the adapter holds units back until one arrives,
  // and a lone kPUnit would give no delivery.
  const ReceivedUnit received(kIdrUnit);
  RecordingProviderSink consumer;
  VideoSinkAdapter adapter(&consumer, Target(640, 360, 1));
  // Tuple and bypass are set before the frame goes in, since the delivery is expected to carry
  // both.
  adapter.SetTuple({"c", "s", "t"});
  adapter.SetBypass(true);
  adapter.OnFrame(received.frame());
  ASSERT_EQ(consumer.frames().size(), 1u);
  const RecordingProviderSink::Frame delivery = consumer.frames()[0];
  EXPECT_TRUE(delivery.labelled);
  EXPECT_EQ(delivery.record.type, SdkVideoFrame::kPassThroughWithTuple);
  // For a labelled unit, data is the holder and not the bytes, while data_length still counts the
  // unit's bytes.
  EXPECT_EQ(delivery.record.data, received.holder());
  EXPECT_EQ(delivery.record.data_length, kIdrUnit.size());
  EXPECT_EQ(delivery.record.width, 640);  // the target's size, nothing converted
  EXPECT_EQ(delivery.record.height, 360);
  EXPECT_EQ(delivery.tuple.track_label, "t");
  EXPECT_TRUE(delivery.bypass);
}

// A consumer that comes to a received track while its access units flow
// (a subscription whose sink is registered after the key frame it asked
// for went by) gets them from the next key frame on, never a picture whose
// references it did not get. An application's own units (a local source's
// frames, no tuple) are its handles and go on as they come.
TEST(VideoSinkAdapterTest, AReceivedTrackJoinedMidStreamStartsAtAKeyFrame) {
  // Two units before the key frame, one after it, then a second key frame: the gate has to open at
  // the first key frame and stay open for p3.
  const ReceivedUnit p1(kPUnit), p2(kPUnit), key(kIdrUnit), p3(kPUnit), next_key(kIdrUnit);
  const ReceivedUnit* const stream[] = {&p1, &p2, &key, &p3, &next_key};
  RecordingProviderSink consumer;
  VideoSinkAdapter adapter(&consumer, Target(0, 0, 0));
  adapter.SetTuple({"c", "s", "t"});
  for (const ReceivedUnit* unit : stream) adapter.OnFrame(unit->frame());
  std::vector<const void*> delivered;
  for (const RecordingProviderSink::Frame& frame : consumer.frames()) delivered.push_back(frame.record.data);
  // Compared by holder address, because p1, p2 and p3 have equal bytes and only the address tells
  // which of them came through.
  EXPECT_EQ(delivered, (std::vector<const void*>{key.holder(), p3.holder(), next_key.holder()}));

  uint8_t handle[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  webrtc::VideoFrame own(handle, 0, 77, webrtc::kVideoRotation_0, 640, 360);
  // The declared size of 4096 goes far beyond the 8-byte array, so this case relies on the adapter
  // not scanning an application's handle for a key frame.
  own.set_encoded_size(4096);
  RecordingProviderSink local;
  VideoSinkAdapter local_adapter(&local, Target(0, 0, 0));
  local_adapter.OnFrame(own);
  EXPECT_EQ(local.count(), 1u);
}

TEST(VideoSinkAdapterTest, AFrameWithoutBufferIsDropped) {
  RecordingProviderSink consumer;
  VideoSinkAdapter adapter(&consumer, Target(0, 0, 0));
  // Has to exist before the frame goes in, or the line logged during the call would be missed.
  kiv_test::CapturingLogSink log;
  adapter.OnFrame(webrtc::VideoFrame(nullptr, 0, 0, webrtc::kVideoRotation_0));
  EXPECT_TRUE(consumer.frames().empty());
  EXPECT_TRUE(log.Contains("VideoSinkAdapter incoming frame is empty"));
}

// A raw NV12 frame of testsrc2 with odd sides, as an application pushes it.
struct RawFrame {
  int width, height;
  std::string bytes;
  // The record points into bytes, so the RawFrame must outlive each use of it. Only the first
  // stride is given; timestamp 555 and rotation 270 are there to be found again in the sink's
  // record.
  SdkVideoFrame record() const {
    SdkVideoFrame frame;
    frame.data = reinterpret_cast<const uint8_t*>(bytes.data());
    frame.data_length = bytes.size();
    frame.source_strides[0] = width;
    frame.type = 14;
    frame.width = width;
    frame.height = height;
    frame.timestamp_ms = 555;
    frame.rotation = 270;
    return frame;
  }
};

RawFrame Nv12(int width, int height) {
  return {width, height, TestPicture("testsrc2", width, height, "nv12")};
}

TEST(VideoSinkAdapterTest, ConvertAndForwardConvertsToWhatTheSinkWants) {
  // An even size and one with both sides odd. For 321 x 241 the chroma planes are 161 x 121, so
  // the I420 length is 77361 + 2 * 19481 = 116323.
  for (const auto& size : std::vector<std::pair<int, int>>{{640, 360}, {321, 241}}) {
    const RawFrame raw = Nv12(size.first, size.second);
    ASSERT_FALSE(raw.bytes.empty());
    // A wanted size of 0 x 0 keeps the frame's own size, which leaves just the change of type to
    // do.
    RecordingSdkSink sink(SinkWants{0, 0, 0, SdkVideoFrame::kI420});
    VideoSinkAdapter adapter(&sink, sink.GetWants());
    adapter.ConvertAndForward(raw.record());
    ASSERT_EQ(sink.records.size(), 1u);
    const SdkVideoFrame& record = sink.records[0];
    EXPECT_EQ(record.type, SdkVideoFrame::kI420);
    EXPECT_EQ(record.width, raw.width);
    EXPECT_EQ(record.height, raw.height);
    // Unlike OnFrame's records, data here is set and is the start of the luma plane.
    EXPECT_EQ(record.data, record.planes[0]);
    EXPECT_EQ(record.source_strides[0], raw.width);
    // Every chroma row counted, odd heights too: the length the capture
    // module asks of an I420 frame of this size.
    EXPECT_EQ(record.data_length,
              webrtc::CalcBufferSize(webrtc::VideoType::kI420, raw.width, raw.height));
    EXPECT_EQ(record.timestamp_ms, 555);
    EXPECT_EQ(record.rotation, 270);
    // Equality and not likeness: NV12 to I420 at the same size only separates the interleaved
    // chroma samples.
    EXPECT_TRUE(sink.pixels[0] == kiv_test::FfmpegRawVideo("nv12", raw.width, raw.height,
                                                           raw.bytes, "", "yuv420p"))
        << raw.width << "x" << raw.height;
  }
}

TEST(VideoSinkAdapterTest, ConvertAndForwardFitsToAWantedSizeAndPassesWhatNeedsNothing) {
  const RawFrame raw = Nv12(640, 480);
  {
    // Mode 1 pads on the OnFrame road, which would keep the 480 rows. The 360 rows expected here
    // can therefore tell a crop from bars.
    RecordingSdkSink sink(SinkWants{640, 360, 1, SdkVideoFrame::kI420});
    VideoSinkAdapter adapter(&sink, sink.GetWants());
    adapter.ConvertAndForward(raw.record());
    ASSERT_EQ(sink.records.size(), 1u);
    // Always fitted by crop, whatever mode the sink names.
    EXPECT_EQ(sink.records[0].width, 640);
    EXPECT_EQ(sink.records[0].height, 360);
    EXPECT_EQ(adapter.target_width(), 640);
  }
  // An NV12 sink at 0 x 0 and any sink of an access unit take the frame as
  // it came.
  for (int type : {14, 16}) {
    SdkVideoFrame frame = raw.record();
    // Only the label changes; the bytes are still the NV12 picture, so type 16 must pass on its
    // type alone.
    frame.type = type;
    // The access unit meets a sink that names a width of 320 and type 14, and must still arrive
    // untouched.
    RecordingSdkSink sink(SinkWants{type == 14 ? 0 : 320, 0, 0, 14});
    VideoSinkAdapter adapter(&sink, sink.GetWants());
    adapter.ConvertAndForward(frame);
    ASSERT_EQ(sink.records.size(), 1u);
    // The same pointer shows that no conversion or copy took place.
    EXPECT_EQ(sink.records[0].data, frame.data);
    EXPECT_EQ(sink.records[0].type, type);
  }
}

TEST(VideoSinkAdapterTest, ConvertAndForwardRefusesFramesThatDoNotFitTheirBytes) {
  // 64 x 48 in NV12 is 64 * 48 * 3 / 2 = 4608 bytes, and the length has to match exactly: both
  // 4607 and 4609 are refused. A stride of 128 would need 128 * 72 = 9216 bytes.
  const RawFrame raw = Nv12(64, 48);
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*edit)(SdkVideoFrame*);
  };
  const Case cases[] = {
      {"short", [](SdkVideoFrame* f) { f->data_length -= 1; }},
      {"long", [](SdkVideoFrame* f) { f->data_length += 1; }},
      {"null data", [](SdkVideoFrame* f) { f->data = nullptr; }},
      {"stride below width", [](SdkVideoFrame* f) { f->source_strides[0] = 32; }},
      {"stride beyond its bytes", [](SdkVideoFrame* f) { f->source_strides[0] = 128; }},
      {"zero width", [](SdkVideoFrame* f) { f->width = 0; }},
      {"negative width", [](SdkVideoFrame* f) { f->width = -64; }},
      {"huge", [](SdkVideoFrame* f) {
         // 2^30 columns by 48 rows is more than 32 bits can count, so the size check has to work
         // in a wider type. The stride is raised with the width, or the frame would already be a
         // stride below its width.
         f->width = 1 << 30;
         f->source_strides[0] = 1 << 30;
       }},
      {"zero height", [](SdkVideoFrame* f) { f->height = 0; }},
      {"unknown type", [](SdkVideoFrame* f) { f->type = 99; }},
      {"handle with tuple", [](SdkVideoFrame* f) { f->type = 17; }},
      {"JPEG that is not one", [](SdkVideoFrame* f) { f->type = 12; }},
      {"length beyond 64 bits of size", [](SdkVideoFrame* f) { f->data_length = ~0ull; }},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh valid record, so its own edit is the only reason for the
    // refusal.
    SdkVideoFrame frame = raw.record();
    c.edit(&frame);
    RecordingSdkSink sink(SinkWants{0, 0, 0, SdkVideoFrame::kI420});
    VideoSinkAdapter adapter(&sink, sink.GetWants());
    kiv_test::CapturingLogSink log;
    adapter.ConvertAndForward(frame);
    // A refused frame must leave no delivery at all, as well as the log line.
    EXPECT_TRUE(sink.records.empty()) << c.what;
    EXPECT_TRUE(log.Contains("Failed to convert capture frame from type ")) << c.what;
  }
}

TEST(VideoSinkAdapterTest, SteadyConversionAndFittingReuseTheirBuffers) {
  const RawFrame raw = Nv12(640, 480);
  // 640 x 480 to 320 x 180 needs both steps, conversion from NV12 and then the crop and scale.
  RecordingSdkSink sink(SinkWants{320, 180, 4, SdkVideoFrame::kI420});
  VideoSinkAdapter adapter(&sink, sink.GetWants());
  for (int i = 0; i < 5; ++i) adapter.ConvertAndForward(raw.record());
  ASSERT_EQ(sink.records.size(), 5u);
  // The sink keeps pointers and no references, so a buffer is free again once its call is over.
  // The fifth frame must therefore land at the first one's address; a fresh allocation per frame
  // would normally show another.
  EXPECT_EQ(sink.records[4].planes[0], sink.records[0].planes[0]);
}

}  // namespace
