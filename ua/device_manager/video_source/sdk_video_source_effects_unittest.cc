// The frame path's effect steps: raw-frame observers, the preview copy, the
// watermark and its scale, the debug input and the end of a stream's
// effects with its source.

#include <stdio.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/scripted_video_watermark.h"
#include "test/support/video_tools.h"
#include "ua/device_manager/video_source/sdk_video_source_dispense.h"
#include "ua/video_process/video_process_container.h"
#include "webrtc/api/video/encoded_data_holder.h"
#include "webrtc/rtc_base/flags.h"

namespace {

// A sink of a kind that keeps a copy of the luma of each frame it is handed.
class KindSink : public SdkVideoSink {
 public:
  explicit KindSink(int kind) : kind_(kind) {}
  void OnFrame(const RawVideoFrame& frame) override {
    // This copies the frame's description with its pointers, not its pixels. The tests only
    // compare a recorded pointer, because the bytes behind it may be gone or changed after the
    // call.
    records.push_back(frame);
    std::string luma;
    // A frame without a luma plane still adds an empty string, so lumas[i] belongs to records[i].
    if (frame.planes[0])
      for (int row = 0; row < frame.height; ++row)
        luma.append(reinterpret_cast<const char*>(frame.planes[0] + row * frame.strides[0]),
                    frame.width);
    lumas.push_back(luma);
  }
  int GetSinkKind() override { return kind_; }
  std::shared_ptr<DeviceMonitor> GetDeviceMonitor() override { return nullptr; }

  std::vector<RawVideoFrame> records;
  std::vector<std::string> lumas;

 private:
  const int kind_;
};

// Keeps the track number and handle of each sample. The call id is not recorded, so these tests
// say nothing about it.
class RecordingObserver : public VideoDataObserver {
 public:
  void OnVideoData(const std::string& call_id, int track, const VideoFrameSample& sample) override {
    tracks.push_back(track);
    handles.push_back(sample.handle);
  }
  std::vector<int> tracks;
  std::vector<uint64_t> handles;
};

constexpr int kWidth = 64;
constexpr int kHeight = 32;

class SourceEffectsTest : public ::testing::Test {
 protected:
  // The container is one shared instance. Creating and destroying it around each test keeps one
  // test's watermarks and flip setting out of the next.
  void SetUp() override { container()->Create(); }
  void TearDown() override { container()->Destroy(); }

  static VideoProcessContainer* container() { return VideoProcessContainer::Instance(); }

  // A grey I420 frame of kWidth x kHeight.
  ProducedFrame Frame() {
    // 64 * 32 * 3 / 2 = 3072 bytes, of which the first 2048 are luma. The frame only points into
    // bytes_, and the refill on each call wipes whatever an earlier delivery drew there.
    bytes_.assign(kWidth * kHeight * 3 / 2, 100);
    ProducedFrame frame;
    frame.data = bytes_.data();
    frame.length = bytes_.size();
    frame.width = kWidth;
    frame.height = kHeight;
    frame.strides[0] = kWidth;
    frame.strides[1] = frame.strides[2] = kWidth / 2;
    frame.type = RawVideoType::kI420;
    return frame;
  }

  // A watermark rectangle of 8 x 4 pixels at (4, 2) on the camera.
  void AddWatermark(bool visible_in_preview) {
    EffectConfig config;
    config.url = "w.png";
    config.visible_in_preview = visible_in_preview;
    config.l_x = 4;
    config.l_y = 2;
    config.l_w = 8;
    config.l_h = 4;
    // A failed ASSERT here returns from this helper only, and the calling test goes on. The
    // watermark is stored under the default key, so a source must be bound to that same key to
    // draw it.
    ASSERT_EQ(0, container()->watermark_control()->AddWaterMark(VideoStreamKey(), config));
  }

  // The luma with the rectangle drawn at `x` (as the scripted drawer does).
  static std::string Drawn(int x) {
    std::string luma(kWidth * kHeight, 100);
    // Rows 2 to 5 and columns x to x + 7 match the l_y, l_h and l_w that AddWatermark sets, 32
    // pixels in all.
    for (int row = 2; row < 6; ++row)
      for (int col = x; col < x + 8; ++col)
        luma[row * kWidth + col] = static_cast<char>(kiv_test::ScriptedVideoWaterMark::kLuma);
    return luma;
  }
  static std::string Plain() { return std::string(kWidth * kHeight, 100); }

  // Being a member, this is in place before SetUp creates the container and stays until after
  // TearDown destroys it. Its script keeps the configurations the drawers were given.
  kiv_test::ScopedScriptedWatermarks watermarks_;
  std::vector<uint8_t> bytes_;
  std::shared_ptr<KindSink> renderer_ = std::make_shared<KindSink>(SdkVideoSink::kRendererKind);
  std::shared_ptr<KindSink> publish_ = std::make_shared<KindSink>(SdkVideoSink::kPublishSinkKind);
};

TEST_F(SourceEffectsTest, ThePreviewSharesTheFrameOrGetsItsOwnCopy) {
  // `bound` tells whether the source gets a stream key, and `shared` whether both sinks must see
  // the same buffer. A mirrored preview has the rectangle at 64 - 4 - 8 = 52, that is kWidth - 12,
  // while the published picture keeps it at 4, so one buffer cannot serve both.
  struct Case {
    const char* what;
    bool watermark;
    bool visible;
    bool flipped;
    bool bound;
    std::string renderer;
    std::string publish;
    bool shared;
  } cases[] = {
      {"no effect", true, true, true, false, Plain(), Plain(), true},
      {"no watermark", false, false, false, true, Plain(), Plain(), true},
      {"visible, not mirrored", true, true, false, true, Drawn(4), Drawn(4), true},
      {"visible, mirrored", true, true, true, true, Drawn(kWidth - 12), Drawn(4), false},
      {"not visible", true, false, false, true, Plain(), Drawn(4), false},
  };
  for (const Case& c : cases) {
    // A fresh container for each case drops the watermark and flip of the case before.
    container()->Destroy();
    container()->Create();
    container()->watermark_control()->SetLocalFlip(c.flipped);
    if (c.watermark) AddWatermark(c.visible);
    SDKVideoSourceDispense source(SDKVideoSourceDispense::kCameraKind);
    // Without this the source has no stream key. The "no effect" case relies on that: a watermark
    // is configured, yet neither sink may see it.
    if (c.bound) source.SetStreamInfo(VideoStreamKey());
    // New sinks start with empty records, so the checks below can expect exactly one frame and
    // read index 0.
    renderer_ = std::make_shared<KindSink>(SdkVideoSink::kRendererKind);
    publish_ = std::make_shared<KindSink>(SdkVideoSink::kPublishSinkKind);
    ASSERT_EQ(0, source.AddVideoSink(renderer_));
    ASSERT_EQ(0, source.AddVideoSink(publish_));
    source.DeliverFrame(Frame());
    ASSERT_EQ(1u, renderer_->records.size()) << c.what;
    ASSERT_EQ(1u, publish_->records.size()) << c.what;
    // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of 2048 raw bytes.
    EXPECT_TRUE(c.renderer == renderer_->lumas[0]) << c.what;
    EXPECT_TRUE(c.publish == publish_->lumas[0]) << c.what;
    // This compares buffer addresses, not content: equal pixels in two separate buffers count as
    // not shared.
    EXPECT_EQ(c.shared, renderer_->records[0].data == publish_->records[0].data) << c.what;
  }
}

TEST_F(SourceEffectsTest, TheWatermarkScaleFollowsTheFrameOverTheTarget) {
  AddWatermark(true);
  SDKVideoSourceDispense source(SDKVideoSourceDispense::kCameraKind);
  source.SetStreamInfo(VideoStreamKey());
  source.DeliverFrame(Frame());  // no target: the scale stays
  // back() is the latest configuration passed to the drawer, so each check must directly follow
  // its own delivery.
  EXPECT_EQ(1.0f, watermarks_.script->configs.back().scale);
  source.SetTargetResolution(16, 8);  // same aspect, shorter side 8: 32 / 8
  source.DeliverFrame(Frame());
  // Exact float comparison works here because 1 and 4 have exact binary forms.
  EXPECT_EQ(4.0f, watermarks_.script->configs.back().scale);
}

TEST_F(SourceEffectsTest, HandleFramesReachTheObserversWithTheStreamsTrack) {
  RecordingObserver observer;
  container()->observer_list()->Add(&observer);
  SDKVideoSourceDispense source(SDKVideoSourceDispense::kScreenKind);
  VideoStreamKey key;
  key.is_screen = 1;
  key.track_label = "quorix_video_screen_share";
  source.SetStreamInfo(key);
  source.DeliverFrame(Frame());  // I420 reaches none
  // The frame's data points at this variable and its length is the variable's size. The observer
  // must receive the value 0xabcdef, not the address.
  uint64_t handle = 0xabcdef;
  ProducedFrame frame;
  frame.data = reinterpret_cast<uint8_t*>(&handle);
  frame.length = sizeof(handle);
  frame.type = RawVideoType::kHandle;
  source.DeliverFrame(frame);
  // A single entry in each list also proves that the I420 frame delivered first was not reported.
  EXPECT_EQ(std::vector<int>{3}, observer.tracks);
  EXPECT_EQ(std::vector<uint64_t>{0xabcdef}, observer.handles);
  // The list was given the address of a local object, so it must be taken off before the test body
  // ends. TearDown would come too late.
  container()->observer_list()->Remove(&observer);
}

TEST_F(SourceEffectsTest, ForwardedFramesReachObserversAndSinksAsTheyAre) {
  RecordingObserver observer;
  container()->observer_list()->Add(&observer);
  SDKVideoSourceDispense source(SDKVideoSourceDispense::kSubscriptionKind);
  VideoStreamKey key;
  key.track_label = "quorix_video_camera_small";
  source.SetStreamInfo(key);
  source.AddVideoSink(publish_);
  // A pass-through frame's buffer is the holder of its access unit.
  const uint8_t unit[4] = {0, 0, 1, 0x65};
  // The frame's data will be the address of this holder, while data_length is the size of the unit
  // inside it, 4 bytes.
  webrtc::EncodedDataHolder* holder = webrtc::CopyIntoEncodedDataHolder(unit, sizeof(unit));
  RawVideoFrame frame;
  frame.data = reinterpret_cast<const uint8_t*>(holder);
  frame.data_length = sizeof(unit);
  frame.type = RawVideoType::kHandleWithTuple;
  EXPECT_EQ(0, source.ForwardFrame(frame));
  EXPECT_EQ(std::vector<int>{1}, observer.tracks);
  ASSERT_EQ(1u, publish_->records.size());
  // The same address shows that the holder itself was handed on, with no copy made of it.
  EXPECT_EQ(frame.data, publish_->records[0].data);
  container()->observer_list()->Remove(&observer);
  // Gives up the test's own reference, only after the last use of the frame that points at the
  // holder.
  holder->Release();
}

TEST_F(SourceEffectsTest, TheEndOfASourceEndsItsStreamsEffects) {
  std::shared_ptr<VideoEffectManager> effects = container()->effect_manager();
  VideoStreamKey key;
  key.call_id = "call";
  {
    SDKVideoSourceDispense source(SDKVideoSourceDispense::kCameraKind);
    source.SetStreamInfo(key);
    // Binding alone creates the effect; no frame has been delivered yet.
    EXPECT_NE(nullptr, effects->FindEffectIter(key));
  }
  EXPECT_EQ(nullptr, effects->FindEffectIter(key));
  // A source never bound removes nothing.
  const std::shared_ptr<VideoEffect> kept = effects->GetOrCreatEffect(key);
  { SDKVideoSourceDispense unbound(SDKVideoSourceDispense::kCameraKind); }
  // Comparing with the kept pointer catches a replaced effect as well as a removed one.
  EXPECT_EQ(kept, effects->FindEffectIter(key));
}

TEST(DebugInputFlagsTest, DeclaredWithTheirDefaultsAndHelp) {
  struct Case {
    const char* name;
    const char* help;
  };
  const Case kCases[] = {{"yuv_file", "the full path of YUV file used as the video source"},
                         {"yuv_width", "the width of YUV image"},
                         {"yuv_height", "the height of YUV image"}};
  for (const Case& c : kCases) {
    const rtc::Flag* flag = rtc::FlagList::Lookup(c.name);
    ASSERT_NE(nullptr, flag) << c.name;
    EXPECT_STREQ(c.help, flag->comment()) << c.name;
  }
  // A null path is the default. DebugInputTest changes this shared flag and sets it back to null,
  // so this check holds in whichever order the tests run.
  EXPECT_EQ(nullptr, *rtc::FlagList::Lookup("yuv_file")->string_variable());
  EXPECT_EQ(1280, *rtc::FlagList::Lookup("yuv_width")->int_variable());
  EXPECT_EQ(720, *rtc::FlagList::Lookup("yuv_height")->int_variable());
}

class DebugInputTest : public SourceEffectsTest {
 protected:
  // The base part runs first because TearDown is called even after a skip, and it destroys the
  // container. A skip returns before the flag is set.
  void SetUp() override {
    SourceEffectsTest::SetUp();
    if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "ffmpeg is not installed";
    *rtc::FlagList::Lookup("yuv_file")->string_variable() = path_.c_str();
  }
  // The flag holds a bare pointer into path_, so it is cleared here, while that string still
  // exists.
  void TearDown() override {
    *rtc::FlagList::Lookup("yuv_file")->string_variable() = nullptr;
    SourceEffectsTest::TearDown();
  }

  kiv_test::ScopedTempDir dir_;
  // Must stay declared after dir_, since its initializer reads the directory's path.
  const std::string path_ = dir_.path() + "/input.yuv";
};

TEST_F(DebugInputTest, TheFileReplacesTheFramesContentAndLoops) {
  SDKVideoSourceDispense source(SDKVideoSourceDispense::kCameraKind);
  auto sink = std::make_shared<KindSink>(SdkVideoSink::kPublishSinkKind);
  source.AddVideoSink(sink);
  // One 1280 x 720 I420 picture is 1382400 bytes, and the size matches the defaults of yuv_width
  // and yuv_height. The value 7 marks bytes that nothing has written.
  std::vector<uint8_t> frame_bytes(1280 * 720 * 3 / 2, 7);
  ProducedFrame frame;
  frame.data = frame_bytes.data();
  frame.length = frame_bytes.size();
  frame.width = 1280;
  frame.height = 720;
  frame.strides[0] = 1280;
  frame.strides[1] = frame.strides[2] = 640;
  frame.type = RawVideoType::kI420;
  source.DeliverFrame(frame);  // no file yet: tried again on the next frame
  EXPECT_EQ(std::vector<uint8_t>(frame_bytes.size(), 7), frame_bytes);
  // Two pictures are the fewest that show both the step to the next one and the return to the
  // first.
  kiv_test::RunTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                     "testsrc2=size=1280x720:rate=30", "-frames:v", "2", "-pix_fmt", "yuv420p",
                     "-f", "rawvideo", path_});
  const std::vector<uint8_t> file = kiv_test::ReadFileBytes(path_);
  ASSERT_EQ(2u * frame_bytes.size(), file.size());
  const std::vector<uint8_t> first(file.begin(), file.begin() + frame_bytes.size());
  const std::vector<uint8_t> second(file.begin() + frame_bytes.size(), file.end());
  // The third delivery finds the file used up and must start again with the first picture.
  for (const std::vector<uint8_t>* expected : {&first, &second, &first}) {
    // Without the refill, a delivery that wrote nothing could pass on bytes left by the one
    // before.
    std::fill(frame_bytes.begin(), frame_bytes.end(), 7);
    source.DeliverFrame(frame);
    EXPECT_TRUE(*expected == frame_bytes);
  }
  // One delivery before the file existed and three in the loop: the sink gets a frame whether or
  // not its content was replaced.
  EXPECT_EQ(4u, sink->records.size());
  // The picture is written into a BGRA frame only up to the frame's length
  // (the sanitizers watch the writes).
  std::vector<uint8_t> small(64 * 4 * 16, 7);
  // The file position carries on from the loop, which ended on the first picture, so this delivery
  // takes the second. The buffer has 64 * 4 * 16 = 4096 bytes.
  frame.data = small.data();
  frame.length = small.size();
  frame.width = 64;
  frame.height = 16;
  frame.strides[0] = 256;
  frame.type = RawVideoType::kBGRA;
  source.DeliverFrame(frame);
  // 64 x 16 luma bytes of the (second) picture; its chroma would lie past the end.
  EXPECT_TRUE(std::equal(small.begin(), small.begin() + 1024, second.begin()));
  // The remaining 4096 - 1024 = 3072 bytes must still hold the marker value.
  EXPECT_EQ(std::vector<uint8_t>(small.size() - 1024, 7), std::vector<uint8_t>(small.begin() + 1024, small.end()));
}

}  // namespace
