/*
 * Drives H264EncoderImpl against a scripted codec that records its initialisation, options, forced
 * key frames and pictures, and answers frames from steps the test queues, so no real video coding
 * takes place. The fixture publishes one core through a static pointer, and the entry points given
 * to the encoder hand that core out. A test queues a step, encodes a black picture, then checks
 * both ends: what the core was told and what the recording callback was given. Encoders made in
 * one test share that core, so its recorded lists are cleared before a later stage is checked.
 * Codec switches are process-wide and are reset after each test, and time moves only when a test
 * advances the simulated clock.
 */
#include "webrtc/modules/video_coding/codecs/h264/h264_encoder_impl.h"

#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/api/video/video_frame.h"
#include "webrtc/modules/rtp_rtcp/include/send_side_flags.h"
#include "webrtc/modules/rtp_rtcp/include/video_bitrate_allocation.h"
#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/modules/video_coding/codecs/h264/encoder_quality_stats.h"
#include "webrtc/modules/video_coding/codecs/h264/include/h264_codec_switches.h"
#include "webrtc/modules/video_coding/test/packet_sequence_builder.h"
#include "webrtc/modules/video_coding/test/scripted_codec_cores.h"
#include "webrtc/system_wrappers/include/metrics.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

using EncoderStep = ScriptedEncoderCore::Step;
using wels::EWelsEncoderOption;

// In milliseconds. The simulated clock takes microseconds, hence the factor of 1000 where the
// fixture builds it.
constexpr int64_t kStartMs = 100000;

// Builds one Annex B unit of 5 + `payload` bytes: a four-byte start code, the NAL header, then
// bytes counting up from 0x40. Long payloads wrap: byte 192 is 0x00, but it stands between 0xFF
// and 0x01, so two zeros never meet and the payload cannot imitate a start code.
std::vector<uint8_t> Nal(uint8_t header, size_t payload) {
  std::vector<uint8_t> nal = {0, 0, 0, 1, header};
  for (size_t i = 0; i < payload; ++i) nal.push_back(static_cast<uint8_t>(0x40 + i));
  return nal;
}

// A step that codes one layer holding `nals`. The frame type is set on its own and not derived
// from the NAL headers, so a P step with the default argument still carries a unit with header
// 0x65.
EncoderStep Coded(int frame_type, std::vector<std::vector<uint8_t>> nals = {Nal(0x65, 6)}) {
  EncoderStep step;
  step.frame_type = frame_type;
  step.layers = {nals};
  return step;
}

// Baseline settings that the expected numbers below are worked out from: 300 kbps at the start,
// 1500 kbps at most, 30 frames per second, a key-frame interval of 3000 and one temporal layer.
// Changing a value here changes what several tests must expect.
VideoCodecSettings Settings(int width, int height, VideoCodecMode mode = kRealtimeVideo) {
  VideoCodecSettings settings;
  settings.codec_type = kVideoCodecH264;
  settings.width = static_cast<uint16_t>(width);
  settings.height = static_cast<uint16_t>(height);
  settings.max_framerate = 30;
  settings.start_bitrate_kbps = 300;
  settings.max_bitrate_kbps = 1500;
  settings.mode = mode;
  settings.codec_specific.H264.frame_dropping_on = true;
  settings.codec_specific.H264.key_frame_interval = 3000;
  settings.codec_specific.H264.numTempLayer = 1;
  return settings;
}

// The content never matters, because the scripted core decides the output; only the size does.
// Capture time is always 0, so key-frame timing in these tests comes from the simulated clock.
VideoFrame Picture(int width, int height, uint32_t timestamp = 0) {
  rtc::scoped_refptr<I420Buffer> buffer = I420Buffer::Create(width, height);
  I420Buffer::SetBlack(buffer.get());
  return VideoFrame(buffer, timestamp, 0, kVideoRotation_0);
}

// Every image the encoder hands on, with its fragments as Annex B.
class RecordingEncodeCallback : public EncodeCompleteCallback {
 public:
  struct Output {
    VideoFrameType type;
    CodecSpecificFrameInfo info;
    std::vector<std::vector<uint8_t>> fragments;
    std::vector<size_t> offsets;
    // Kept only to compare addresses between frames, never to read through: the array belongs to
    // the encoder, which may replace it when a later frame needs more entries.
    const size_t* offset_array;  // Where the header keeps its offsets.
  };
  // Copies the bytes out of the image, since the encoder keeps one output image and one
  // fragmentation header as members and uses them again for the next frame. Both pointers are
  // dereferenced without a check, so the encoder has to pass the information and the fragmentation
  // with each image.
  Result Encoded(const EncodedVideoImage& image, const CodecSpecificFrameInfo* info,
                 const RTPFragmentationHeader* fragmentation) override {
    Output output{image.frame_type, *info, {}, {}, fragmentation->fragmentation_offset.get()};
    for (int i = 0; i < fragmentation->fragmentation_count; ++i) {
      const uint8_t* start = image.buffer.get() + fragmentation->fragmentation_offset[i];
      output.fragments.emplace_back(start, start + fragmentation->fragmentation_length[i]);
      output.offsets.push_back(fragmentation->fragmentation_offset[i]);
    }
    outputs.push_back(output);
    return Result();
  }
  std::vector<Output> outputs;
};

// Switches and key-frame settings a test changes, restored afterwards.
class ScopedEncoderSwitches {
 public:
  // Writes fixed defaults instead of values saved beforehand, so the order in which tests run does
  // not matter. A test that changes a further switch needs a line here, or the change leaks into
  // the tests after it.
  ~ScopedEncoderSwitches() {
    H264CodecSwitches& s = GetH264CodecSwitches();
    s.openh264_ltr = 0;
    s.openh264_tlweights = 0;
    s.fix_spsppsid = false;
    s.wrenlo_sccopt = false;
    s.wrenlo_maxqp = false;
    s.enable_cabac = false;
    s.openh264_scc = false;
    s.pxf_params_profile = 0;
    s.pxf_cas_enabled = false;
    s.pxf_cas_strength_percent = 0;
    s.pxf_bide_enabled = false;
    g_remb_cabac = false;
    g_remb_tlweights = false;
    KivGlobalConfig::i_op_enable_ = false;
    KivGlobalConfig::i_op_min_i_interval = 1000;
    KivGlobalConfig::i_op_min_qplimit_interval_ = 1000;
  }
};

class H264EncoderImplTest : public ::testing::Test {
 protected:
  // The core is reached through a static pointer because the codec's entry points are plain
  // functions with no room for a fixture argument. The count of destroyed cores is static too and
  // has to start from 0 for each test.
  H264EncoderImplTest() {
    ScriptedEncoderCore::next = &core_;
    ScriptedEncoderCore::destroyed = 0;
  }
  // core_ dies with the fixture, so the static pointer is cleared to keep it from dangling.
  // Encoders are locals of the test body and are gone by this point, while core_ is still alive.
  ~H264EncoderImplTest() override { ScriptedEncoderCore::next = nullptr; }

  // The lower-case name also exercises the rule that "H264" is accepted in any case. The encoder
  // comes back uninitialised and without a callback, for tests that check those states.
  std::unique_ptr<H264EncoderImpl> MakeEncoder(const std::map<std::string, std::string>& params =
                                                   {}) {
    return std::make_unique<H264EncoderImpl>(
        "h264", params, &clock_,
        CodecEncoderEntryPoints{&ScriptedEncoderCore::Create, &ScriptedEncoderCore::Destroy});
  }
  // An encoder initialised with `settings`, with the recording callback.
  std::unique_ptr<H264EncoderImpl> Started(const VideoCodecSettings& settings,
                                           size_t max_payload = 1200) {
    std::unique_ptr<H264EncoderImpl> encoder = MakeEncoder();
    // EXPECT and not ASSERT, because gtest's ASSERT macros return from the function without a
    // value and so do not compile in one that returns an encoder. After a failure here the test
    // carries on with an uninitialised encoder.
    EXPECT_EQ(0, encoder->InitEncode(&settings, 1, max_payload));
    encoder->RegisterEncodeCompleteCallback(&callback_);
    return encoder;
  }
  // Reads the first recorded initialisation, not the latest. A test that starts a second encoder
  // must clear initialized_with first, or it checks the old parameters again. Throws when no codec
  // was initialised.
  const wels::SWelsEncParamExt& InitParams() { return core_.initialized_with.at(0); }

  // Queues the core's answer before the call, since the core needs it while Encode runs. The
  // picture size matters as well: a size other than the current one makes the encoder send a
  // resolution change before it codes.
  int32_t EncodeStep(H264EncoderImpl* encoder, const EncoderStep& step, int width = 640,
                     int height = 480, const std::vector<VideoFrameType>* types = nullptr,
                     const CodecSpecificFrameInfo* info = nullptr) {
    core_.script.push_back(step);
    return encoder->Encode(Picture(width, height), info, types);
  }

  // Nothing reads this member; its destructor does the work. Being declared first, it is destroyed
  // last, after the core and the callback.
  ScopedEncoderSwitches restore_;
  SimulatedClock clock_{kStartMs * 1000};
  ScriptedEncoderCore core_;
  RecordingEncodeCallback callback_;
};

TEST_F(H264EncoderImplTest, RefusesSettingsItCannotCodeWithoutMakingACodec) {
  std::unique_ptr<H264EncoderImpl> encoder = MakeEncoder();
  EXPECT_EQ(-4, encoder->InitEncode(nullptr, 1, 1200));
  VideoCodecSettings vp8 = Settings(640, 480);
  vp8.codec_type = kVideoCodecVP8;
  VideoCodecSettings no_rate = Settings(640, 480);
  no_rate.max_framerate = 0;
  for (const VideoCodecSettings& settings : {vp8, no_rate, Settings(0, 480), Settings(640, 0)}) {
    EXPECT_EQ(-4, encoder->InitEncode(&settings, 1, 1200));
  }
  // The core records each initialisation, so the empty list shows that all five refusals came
  // before a codec was set up.
  EXPECT_TRUE(core_.initialized_with.empty());
  // A refused InitEncode leaves the encoder uninitialised. No callback is registered either, which
  // gives the same -7; the two causes are told apart in RefusesFramesItCannotCode.
  EXPECT_EQ(-7, encoder->Encode(Picture(16, 16), nullptr, nullptr));
  EXPECT_EQ(-1, encoder->SetRates(300, 30));
  EXPECT_STREQ("OpenH264", encoder->ImplementationName());
}

TEST_F(H264EncoderImplTest, InitialisesTheCodecAtTheFloorSizeWithTheSettingsRates) {
  kiv_test::CapturingLogSink log;
  std::unique_ptr<H264EncoderImpl> encoder = Started(Settings(640, 480));
  const wels::SWelsEncParamExt& params = InitParams();
  // Both sides of 640 x 480 lie below kMinCodecSide, so each is raised to 1920 on its own and the
  // aspect ratio is not kept. The first frame then brings the codec down to the real size.
  EXPECT_EQ(1920, params.iPicWidth);
  EXPECT_EQ(1920, params.iPicHeight);
  EXPECT_EQ(1920, params.sSpatialLayers[0].iVideoWidth);
  // The settings hold kbps and the codec takes bits per second: 300 becomes 300000 and 1500
  // becomes 1500000.
  EXPECT_EQ(300000, params.iTargetBitrate);
  EXPECT_EQ(1500000, params.iMaxBitrate);
  EXPECT_EQ(300000, params.sSpatialLayers[0].iSpatialBitrate);
  EXPECT_EQ(30.0f, params.fMaxFrameRate);
  EXPECT_EQ(3000u, params.uiIntraPeriod);
  EXPECT_TRUE(params.bEnableFrameSkip);
  EXPECT_EQ(1, params.iMultipleThreadIdc);
  EXPECT_EQ(0, params.iUsageType);
  EXPECT_EQ(1, params.iRCMode);
  EXPECT_FALSE(params.bEnableSceneChangeDetect);
  EXPECT_FALSE(params.bEnableLongTermReference);
  EXPECT_EQ(0, params.iEntropyCodingModeFlag);
  EXPECT_EQ(22, params.iMinQp);
  EXPECT_EQ(34, params.iMaxQp);
  EXPECT_EQ(1, params.iTemporalLayerNum);
  // Packetization mode 1 by default: slices limited to the payload size.
  EXPECT_EQ(3, params.sSpatialLayers[0].sSliceArgument.uiSliceMode);
  // The limit is the payload size given to InitEncode, here the 1200 that Started passes by
  // default.
  EXPECT_EQ(1200, params.sSpatialLayers[0].sSliceArgument.uiSliceSizeConstraint);
  const std::vector<EWelsEncoderOption> expected = {wels::ENCODER_OPTION_TRACE_CALLBACK,
                                                    wels::ENCODER_OPTION_DATAFORMAT,
                                                    wels::ENCODER_OPTION_PROFILE};
  // Compares the whole list, so an added, missing or reordered option during initialisation fails
  // here.
  EXPECT_EQ(expected, core_.OptionIds());
  EXPECT_EQ(23, core_.LastOption<int>(wels::ENCODER_OPTION_DATAFORMAT));
  const auto profile = core_.LastOption<wels::SProfileInfo>(wels::ENCODER_OPTION_PROFILE);
  EXPECT_EQ(0, profile.iLayer);
  EXPECT_EQ(66, profile.uiProfileIdc);
  // The log names the size asked for, not the 1920 x 1920 the codec was initialised with.
  EXPECT_TRUE(log.Contains("create openh264 encoder: w=640, h=480, numTempLayer=1"));
  EXPECT_TRUE(log.Contains("OpenH264 version is 1.8"));
}

TEST_F(H264EncoderImplTest, PacketizationModeOneOfTheDescriptionCodesFixedSlices) {
  // This "1" uses the numbering of the session description, where 1 is the non-interleaved mode.
  // The encoder's own field counts the other way round, 0 for non-interleaved and 1 for single NAL
  // unit. So an explicit "1" gives one fixed slice per picture, while leaving the entry out gives
  // the size-limited slices of the test above.
  std::unique_ptr<H264EncoderImpl> encoder = MakeEncoder({{"packetization-mode", "1"}});
  const VideoCodecSettings settings = Settings(640, 480);
  ASSERT_EQ(0, encoder->InitEncode(&settings, 1, 1200));
  EXPECT_EQ(1, InitParams().sSpatialLayers[0].sSliceArgument.uiSliceMode);
  EXPECT_EQ(1, InitParams().sSpatialLayers[0].sSliceArgument.uiSliceNum);
}

TEST_F(H264EncoderImplTest, CameraQpRangeAndRateControlFollowTheSwitchesAndTheSize) {
  struct Case {
    int width, height;
    bool sccopt, maxqp;
    int tlweights;
    int min_qp, max_qp, rc_mode;
  };
  // Rows one and two differ only in the temporal weights, which lower the minimum QP from 22 to
  // 15. Row four turns on only wrenlo_maxqp, and only the maximum moves, from 34 to 45. The 320 x
  // 180 and 319 x 180 rows sit on either side of the size limit at which the rate control mode
  // changes from 1 to 0.
  const Case cases[] = {{640, 480, false, false, 0, 22, 34, 1},
                        {640, 480, false, false, 1, 15, 34, 1},
                        {640, 480, true, true, 1, 8, 45, 1},
                        {320, 180, false, true, 0, 22, 45, 1},
                        {319, 180, false, false, 0, 22, 34, 0},
                        {160, 120, false, false, 0, 22, 34, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    GetH264CodecSwitches().wrenlo_sccopt = c.sccopt;
    GetH264CodecSwitches().wrenlo_maxqp = c.maxqp;
    GetH264CodecSwitches().openh264_tlweights = c.tlweights;
    // Without this InitParams() would return the first row's parameters on every pass.
    core_.initialized_with.clear();
    std::unique_ptr<H264EncoderImpl> encoder = Started(Settings(c.width, c.height));
    EXPECT_EQ(c.min_qp, InitParams().iMinQp);
    EXPECT_EQ(c.max_qp, InitParams().iMaxQp);
    EXPECT_EQ(c.rc_mode, InitParams().iRCMode);
    EXPECT_EQ(c.sccopt, InitParams().SCCOpt);
    // Background detection is the exact opposite of the screen content option: turning one on
    // turns the other off.
    EXPECT_EQ(!c.sccopt, InitParams().bEnableBackgroundDetection);
  }
}

TEST_F(H264EncoderImplTest, ScreenSharingQpRangeFollowsThePreProcessingProfile) {
  struct Case {
    int profile;
    bool scc;
    int min_qp, max_qp;
  };
  // With openh264_scc off the minimum QP climbs by 3 per profile, 15, 18, 21, 24, then stays at 24
  // for profile 4. Profiles 5 and 6 use 26 and also lower the maximum. Profile 9 stands for
  // numbers above 6, which get the same range as 6.
  const Case cases[] = {{0, true, 8, 45},  {0, false, 15, 45}, {1, false, 18, 45},
                        {2, false, 21, 45}, {3, false, 24, 45}, {4, false, 24, 45},
                        {5, false, 26, 36}, {6, false, 26, 38}, {9, false, 26, 38}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    GetH264CodecSwitches().pxf_params_profile = c.profile;
    GetH264CodecSwitches().openh264_scc = c.scc;
    core_.initialized_with.clear();
    std::unique_ptr<H264EncoderImpl> encoder = Started(Settings(1280, 720, kScreensharing));
    EXPECT_EQ(c.min_qp, InitParams().iMinQp);
    EXPECT_EQ(c.max_qp, InitParams().iMaxQp);
    EXPECT_EQ(0, InitParams().iRCMode);
    EXPECT_EQ(1, InitParams().iUsageType);
    // Holds although wrenlo_sccopt is not set in this test: for screen sharing the mode alone
    // turns the option on, unlike for camera.
    EXPECT_TRUE(InitParams().SCCOpt);
    // The settings ask for one temporal layer; screen sharing gets two regardless.
    EXPECT_EQ(2, InitParams().iTemporalLayerNum);
  }
}

TEST_F(H264EncoderImplTest, PreProcessingProfileSetsTheFiltersAndSaysSo) {
  struct Case {
    int profile;
    bool cas;
    int cas_percent;
    bool bide;
    const char* text;
    float strength;
    int preset;
    bool close_fme;
  };
  // The strength is the percentage divided by 100, so 70 gives 0.70, and a percentage of 0 means
  // that none was chosen and leaves 0.85 in place. The two rows with bide show that it sets the
  // preset to 1 in both profiles, while close FME comes on with profile 5 only.
  const Case cases[] = {
      {0, false, 0, false, "g_pxf_params_profile: 0", 0.85f, -1, false},
      {2, true, 70, false, "g_pxf_params_profile: 2, cas is enabled, strength: 0.700000", 0.70f,
       -1, false},
      {2, true, 0, false, "g_pxf_params_profile: 2, cas is enabled, strength: 0.850000", 0.85f,
       -1, false},
      {5, true, 70, true,
       "g_pxf_params_profile: 5, cas is enabled, strength: 0.700000, bide is enabled, preset is "
       "set to 1, close FME is enabled",
       0.70f, 1, true},
      {6, false, 0, true, "g_pxf_params_profile: 6, bide is enabled, preset is set to 1", 0.85f,
       1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    H264CodecSwitches& s = GetH264CodecSwitches();
    s.pxf_params_profile = c.profile;
    s.pxf_cas_enabled = c.cas;
    s.pxf_cas_strength_percent = c.cas_percent;
    s.pxf_bide_enabled = c.bide;
    core_.initialized_with.clear();
    // A new sink on each pass, so the exact count of 1 below covers this row's initialisation
    // alone.
    kiv_test::CapturingLogSink log;
    std::unique_ptr<H264EncoderImpl> encoder = Started(Settings(640, 480));
    EXPECT_EQ(1, log.CountExact(c.text));
    EXPECT_EQ(c.cas, InitParams().bEnableCas);
    EXPECT_FLOAT_EQ(c.strength, InitParams().fCasStrength);
    EXPECT_EQ(c.bide, InitParams().bEnableBide);
    EXPECT_EQ(c.preset, InitParams().iToolPreset);
    EXPECT_EQ(c.close_fme, InitParams().bCloseFme);
  }
}

TEST_F(H264EncoderImplTest, LongTermReferencesOnlyWithTheSwitchForCamera) {
  kiv_test::CapturingLogSink log;
  // Stays on for all three encoders, so that the long-term reference checks differ only in
  // openh264_ltr and the mode.
  GetH264CodecSwitches().fix_spsppsid = true;
  std::unique_ptr<H264EncoderImpl> off = Started(Settings(640, 480));
  EXPECT_FALSE(InitParams().bEnableLongTermReference);
  EXPECT_EQ(0, InitParams().eSpsPpsIdStrategy);
  GetH264CodecSwitches().openh264_ltr = 1;
  core_.initialized_with.clear();
  std::unique_ptr<H264EncoderImpl> on = Started(Settings(640, 480));
  EXPECT_TRUE(InitParams().bEnableLongTermReference);
  EXPECT_EQ(1, InitParams().iLTRRefNum);
  EXPECT_EQ(1u, InitParams().iLtrMarkPeriod);
  EXPECT_TRUE(log.Contains("openh264 enable LTR!"));
  core_.initialized_with.clear();
  // The switch is still on here, so it is the screen sharing mode alone that keeps the references
  // off.
  std::unique_ptr<H264EncoderImpl> screen = Started(Settings(640, 480, kScreensharing));
  EXPECT_FALSE(InitParams().bEnableLongTermReference);

  // Switched off later: the next frame turns the codec's references off.
  GetH264CodecSwitches().openh264_ltr = 0;
  // Drops the options recorded while the three encoders were set up; what is left after the next
  // call comes from that one frame.
  core_.options.clear();
  EncodeStep(on.get(), Coded(wels::videoFrameTypeIDR));
  const auto ltr = core_.LastOption<wels::SLTRConfig>(wels::ENCODER_OPTION_LTR);
  // The frame also changes the resolution from 1920 x 1920 and so sends other options. The count
  // is therefore taken for this option alone, and has to be exactly one.
  ASSERT_EQ(1u, core_.OptionValues(wels::ENCODER_OPTION_LTR).size());
  EXPECT_FALSE(ltr.bEnableLongTermReference);
  EXPECT_TRUE(log.Contains("openh264 disables the LTR !, this="));
}

TEST_F(H264EncoderImplTest, AFailedInitialisationReleasesTheCodec) {
  kiv_test::CapturingLogSink log;
  core_.initialize_result = 1;
  std::unique_ptr<H264EncoderImpl> encoder = MakeEncoder();
  const VideoCodecSettings settings = Settings(640, 480);
  EXPECT_EQ(-1, encoder->InitEncode(&settings, 1, 1200));
  EXPECT_TRUE(log.Contains("Failed to initialize OpenH264 encoder"));
  // The codec had been created when its initialisation failed, so the encoder has to give it back
  // itself, exactly once.
  EXPECT_EQ(1, ScriptedEncoderCore::destroyed);
  EXPECT_EQ(-7, encoder->Encode(Picture(640, 480), nullptr, nullptr));

  // With no core to hand out, creation itself fails. This takes a different path from the failed
  // initialisation above but returns the same -1, so the log line is what tells them apart.
  ScriptedEncoderCore::next = nullptr;
  EXPECT_EQ(-1, encoder->InitEncode(&settings, 1, 1200));
  EXPECT_TRUE(log.Contains("Failed to create OpenH264 encoder"));

  // A refused profile only logs.
  ScriptedEncoderCore::next = &core_;
  core_.initialize_result = 0;
  core_.profile_result = 1;
  // The same encoder object succeeds after two failed attempts, so neither may leave state behind
  // that blocks a later InitEncode.
  EXPECT_EQ(0, encoder->InitEncode(&settings, 1, 1200));
  EXPECT_TRUE(log.Contains("Failed to Set OpenH264 profile"));
}

TEST_F(H264EncoderImplTest, EventHistogramHasOneInitAndAtMostOneError) {
  metrics::Enable();
  // The histograms are shared by the whole process, so counts from earlier tests have to be
  // cleared.
  metrics::Reset();
  std::unique_ptr<H264EncoderImpl> encoder = MakeEncoder();
  EXPECT_EQ(-4, encoder->InitEncode(nullptr, 1, 1200));
  EXPECT_EQ(-7, encoder->Encode(Picture(16, 16), nullptr, nullptr));
  const VideoCodecSettings settings = Settings(640, 480);
  EXPECT_EQ(0, encoder->InitEncode(&settings, 1, 1200));
  EXPECT_EQ(1, metrics::NumEvents("WebRTC.Video.H264EncoderImpl.Event", 0));
  // Two calls failed above, one with -4 and one with -7, but an encoder reports an error at most
  // once. The successful InitEncode is still counted after that error.
  EXPECT_EQ(1, metrics::NumEvents("WebRTC.Video.H264EncoderImpl.Event", 1));
}

TEST_F(H264EncoderImplTest, RateAllocationReachesTheCodecAsBitrateAndFrameRate) {
  std::unique_ptr<H264EncoderImpl> encoder = MakeEncoder();
  VideoBitrateAllocation allocation;
  allocation.SetBitrate(0, 0, 500000);
  EXPECT_EQ(-7, encoder->SetRateAllocation(allocation, 30));
  const VideoCodecSettings settings = Settings(640, 480);
  ASSERT_EQ(0, encoder->InitEncode(&settings, 1, 1200));
  core_.options.clear();
  EXPECT_EQ(-4, encoder->SetRateAllocation(allocation, 0));
  EXPECT_EQ(-4, encoder->SetRateAllocation(VideoBitrateAllocation(), 30));
  // Both refusals came before anything was sent: a zero frame rate must not let the bitrate
  // through on its own.
  EXPECT_TRUE(core_.options.empty());
  EXPECT_EQ(0, encoder->SetRateAllocation(allocation, 25));
  const std::vector<EWelsEncoderOption> expected = {wels::ENCODER_OPTION_BITRATE,
                                                    wels::ENCODER_OPTION_FRAME_RATE};
  // The bitrate goes first and the frame rate second; the exact list also shows that a rate change
  // sends no full parameter set.
  EXPECT_EQ(expected, core_.OptionIds());
  const auto bitrate = core_.LastOption<wels::SBitrateInfo>(wels::ENCODER_OPTION_BITRATE);
  EXPECT_EQ(4, bitrate.iLayer);
  EXPECT_EQ(500000, bitrate.iBitrate);
  EXPECT_EQ(25.0f, core_.LastOption<float>(wels::ENCODER_OPTION_FRAME_RATE));
}

TEST_F(H264EncoderImplTest, FollowsTheInputSizeWithoutReinitialising) {
  GetH264CodecSwitches().enable_cabac = true;
  g_remb_cabac = true;
  std::unique_ptr<H264EncoderImpl> encoder = Started(Settings(640, 480));
  core_.options.clear();
  kiv_test::CapturingLogSink log;
  // The codec stands at 1920 x 1920 after initialisation, so even a first frame of the size given
  // in the settings brings a resolution change.
  ASSERT_EQ(0, EncodeStep(encoder.get(), Coded(wels::videoFrameTypeIDR), 640, 480));
  EXPECT_EQ(1, log.CountExact("   openh264 SetResolution, oldW=1920 oldH=1920 newW=640 newH=480"));
  // The bitrate and the frame rate are sent again after the new parameters, in this order.
  const std::vector<EWelsEncoderOption> expected = {wels::ENCODER_OPTION_SVC_ENCODE_PARAM_EXT,
                                                    wels::ENCODER_OPTION_BITRATE,
                                                    wels::ENCODER_OPTION_FRAME_RATE};
  EXPECT_EQ(expected, core_.OptionIds());
  auto params =
      core_.LastOption<wels::SWelsEncParamExt>(wels::ENCODER_OPTION_SVC_ENCODE_PARAM_EXT);
  EXPECT_EQ(640, params.iPicWidth);
  EXPECT_EQ(480, params.iPicHeight);
  EXPECT_EQ(1, params.iEntropyCodingModeFlag);  // CABAC asked for and allowed
  EXPECT_EQ(640, core_.pictures.back().iPicWidth);
  EXPECT_EQ(1u, core_.initialized_with.size());

  // The same size again changes nothing; 1280 x 720 is CAVLC at any ask.
  core_.options.clear();
  ASSERT_EQ(0, EncodeStep(encoder.get(), Coded(wels::videoFrameTypeP), 640, 480));
  // An empty list matters on the hot path: parameters are sent when the size changes, not with
  // each frame.
  EXPECT_TRUE(core_.options.empty());
  ASSERT_EQ(0, EncodeStep(encoder.get(), Coded(wels::videoFrameTypeP), 1280, 720));
  params = core_.LastOption<wels::SWelsEncParamExt>(wels::ENCODER_OPTION_SVC_ENCODE_PARAM_EXT);
  EXPECT_EQ(0, params.iEntropyCodingModeFlag);
  g_remb_cabac = false;
  // 320 x 240 is smaller than the 640 x 480 that was given CABAC, and enable_cabac is still on, so
  // the 0 expected here comes from g_remb_cabac alone.
  ASSERT_EQ(0, EncodeStep(encoder.get(), Coded(wels::videoFrameTypeP), 320, 240));
  params = core_.LastOption<wels::SWelsEncParamExt>(wels::ENCODER_OPTION_SVC_ENCODE_PARAM_EXT);
  EXPECT_EQ(0, params.iEntropyCodingModeFlag);
  EXPECT_EQ(1u, core_.initialized_with.size());
}

TEST_F(H264EncoderImplTest, TemporalWeightsFollowTheBandwidthSplit) {
  std::unique_ptr<H264EncoderImpl> encoder = Started(Settings(640, 480));
  // Uses up the resolution change of the first frame, so that only the temporal weights can send
  // options afterwards.
  EncodeStep(encoder.get(), Coded(wels::videoFrameTypeIDR));
  core_.options.clear();
  g_remb_tlweights = true;
  EncodeStep(encoder.get(), Coded(wels::videoFrameTypeP));
  EncodeStep(encoder.get(), Coded(wels::videoFrameTypeP));
  // Two frames were coded with the flag on but the option was sent once: the encoder remembers the
  // weights in use and tells the codec only when they change.
  ASSERT_EQ(1u, core_.OptionValues(wels::ENCODER_OPTION_TL_WEIGHTS).size());
  EXPECT_EQ(1, core_.LastOption<int>(wels::ENCODER_OPTION_TL_WEIGHTS));
  g_remb_tlweights = false;
  EncodeStep(encoder.get(), Coded(wels::videoFrameTypeP));
  EXPECT_EQ(0, core_.LastOption<int>(wels::ENCODER_OPTION_TL_WEIGHTS));
}

TEST_F(H264EncoderImplTest, RefusesFramesItCannotCode) {
  std::unique_ptr<H264EncoderImpl> encoder = MakeEncoder();
  const VideoCodecSettings settings = Settings(640, 480);
  ASSERT_EQ(0, encoder->InitEncode(&settings, 1, 1200));
  kiv_test::CapturingLogSink log;
  // InitEncode has succeeded this time, so this -7 can only come from the missing callback.
  EXPECT_EQ(-7, encoder->Encode(Picture(640, 480), nullptr, nullptr));
  EXPECT_TRUE(log.Contains("InitEncode() has been called, but a callback function has not been "
                           "set with RegisterEncodeCompleteCallback()"));
  encoder->RegisterEncodeCompleteCallback(&callback_);
  // A pushed access unit carries no picture.
  const VideoFrame access_unit(nullptr, 1, 0, kVideoRotation_0, 640, 480);
  EXPECT_EQ(-4, encoder->Encode(access_unit, nullptr, nullptr));
  EXPECT_TRUE(log.Contains("Frame without picture buffer, dropping frame."));
  const std::vector<VideoFrameType> empty = {VideoFrameType::kEmpty};
  EXPECT_EQ(0, encoder->Encode(Picture(640, 480), nullptr, &empty));
  // None of the three calls so far, the one without callback, the one without picture and the
  // empty request, reached the codec.
  EXPECT_TRUE(core_.pictures.empty());

  // A non-zero result from the codec becomes -1 for the caller; the codec's own value, 4, is found
  // only in the log.
  EncoderStep failing;
  failing.result = 4;
  EXPECT_EQ(-1, EncodeStep(encoder.get(), failing));
  EXPECT_TRUE(log.Contains("OpenH264 frame encoding failed, EncodeFrame returned 4."));
  EncoderStep skipped;
  skipped.frame_type = wels::videoFrameTypeSkip;
  EXPECT_EQ(1, EncodeStep(encoder.get(), skipped));
  EXPECT_TRUE(log.Contains("codec skip a frame if bitrate is not enough!"));
  // No layers and an invalid frame type: the codec coded the picture into nothing. The caller sees
  // 0 as for a coded frame, so the callback is the only place where the difference shows.
  EncoderStep nothing;
  nothing.frame_type = wels::videoFrameTypeInvalid;
  EXPECT_EQ(0, EncodeStep(encoder.get(), nothing));
  EXPECT_TRUE(callback_.outputs.empty());
  // Still initialised.
  EXPECT_EQ(0, EncodeStep(encoder.get(), Coded(wels::videoFrameTypeIDR)));
  EXPECT_EQ(1u, callback_.outputs.size());
}

TEST_F(H264EncoderImplTest, OneFragmentPerNalUnitPastItsStartCode) {
  std::unique_ptr<H264EncoderImpl> encoder = Started(Settings(640, 480));
  EncoderStep two_slices = Coded(wels::videoFrameTypeIDR);
  // Two layers of two units each, so the offsets have to run on across the layer boundary instead
  // of starting again at 0.
  two_slices.layers = {{Nal(0x67, 3), Nal(0x68, 2)}, {Nal(0x65, 9), Nal(0x65, 7)}};
  ASSERT_EQ(0, EncodeStep(encoder.get(), two_slices));
  ASSERT_EQ(1u, callback_.outputs.size());
  const RecordingEncodeCallback::Output& out = callback_.outputs[0];
  EXPECT_EQ(VideoFrameType::kKey, out.type);
  ASSERT_EQ(4u, out.fragments.size());
  // The units take 8, 7, 14 and 12 bytes with their start codes. Each fragment begins four bytes
  // into its unit, at 4, 12, 19 and 33.
  const std::vector<size_t> offsets = {4, 8 + 4, 8 + 7 + 4, 8 + 7 + 14 + 4};
  EXPECT_EQ(offsets, out.offsets);
  for (size_t i = 0; i < 4; ++i) {
    const std::vector<uint8_t>& nal = two_slices.layers[i / 2][i % 2];
    EXPECT_EQ(std::vector<uint8_t>(nal.begin() + 4, nal.end()), out.fragments[i]);
  }
  EXPECT_EQ(kVideoCodecH264, out.info.codec_type);
  EXPECT_EQ(1, out.info.h264.packetization_mode);
  EXPECT_EQ(3, out.info.h264.tid);  // one temporal layer
}

// A frame with fewer NAL units than an earlier one reuses the fragment
// arrays: the encoder thread makes no fragmentation per frame.
TEST_F(H264EncoderImplTest, FramesWithFewerNalUnitsReuseTheFragmentArrays) {
  // The first frame has three units and sizes the arrays; none of the later counts is above three,
  // so no growth is due. A count of four here would need larger arrays and could break the address
  // check.
  std::unique_ptr<H264EncoderImpl> encoder = Started(Settings(640, 480));
  ASSERT_EQ(0, EncodeStep(encoder.get(), Coded(wels::videoFrameTypeIDR,
                                               {Nal(0x67, 3), Nal(0x68, 2), Nal(0x65, 9)})));
  const std::vector<uint8_t> slice = Nal(0x41, 5);
  const std::vector<size_t> counts = {1, 2, 1, 3, 2};
  for (size_t count : counts) {
    ASSERT_EQ(0, EncodeStep(encoder.get(), Coded(wels::videoFrameTypeP,
                                                 std::vector<std::vector<uint8_t>>(count, slice))));
  }
  ASSERT_EQ(counts.size() + 1, callback_.outputs.size());
  for (size_t i = 0; i < counts.size(); ++i) {
    const RecordingEncodeCallback::Output& out = callback_.outputs[i + 1];
    // The arrays still hold three entries, so a frame with one unit must report a count of one and
    // not let the entries of an earlier frame show through.
    ASSERT_EQ(counts[i], out.fragments.size());
    EXPECT_EQ(std::vector<uint8_t>(slice.begin() + 4, slice.end()), out.fragments.back());
    EXPECT_EQ(callback_.outputs[0].offset_array, out.offset_array) << "frame " << i + 1;
  }
}

TEST_F(H264EncoderImplTest, OutputLargerThanThePictureGrowsTheBuffer) {
  std::unique_ptr<H264EncoderImpl> encoder = Started(Settings(16, 16));
  kiv_test::CapturingLogSink log;
  // A 16 x 16 I420 picture takes 16 * 16 * 3 / 2 = 384 bytes, while the unit takes 5 + 600 = 605.
  // A buffer sized from the picture is too small and has to grow before the copy. The fragment is
  // 601 bytes, the header byte and the payload without the start code.
  ASSERT_EQ(0, EncodeStep(encoder.get(), Coded(wels::videoFrameTypeIDR, {Nal(0x65, 600)}), 16, 16));
  ASSERT_EQ(1u, callback_.outputs.size());
  EXPECT_EQ(600u + 1, callback_.outputs[0].fragments[0].size());
  EXPECT_TRUE(log.Contains("Encoding produced more bytes than the original image data! "
                           "Original bytes: 384, encoded bytes: 605."));
}

TEST_F(H264EncoderImplTest, ReferenceDeltaAndPictureIdOfEachFrame) {
  std::unique_ptr<H264EncoderImpl> encoder = Started(Settings(640, 480));
  struct Case {
    int type, poc, ref_poc, rpicdelta;
  };
  // The delta is half the distance in picture order count, as frames here are 2 apart: (10 - 2) /
  // 2 = 4. From 12 to 2 would be 5, which is above the largest delta passed on and gives 0. A
  // reference later than the frame, 20 for 14, and a missing one, -1, give 0 as well.
  const Case cases[] = {{wels::videoFrameTypeIDR, 0, -1, 0}, {wels::videoFrameTypeP, 2, 0, 1},
                        {wels::videoFrameTypeP, 10, 2, 4},   {wels::videoFrameTypeP, 12, 2, 0},
                        {wels::videoFrameTypeP, 14, 20, 0},  {wels::videoFrameTypeP, 16, -1, 0}};
  for (const Case& c : cases) {
    EncoderStep step = Coded(c.type);
    step.poc = c.poc;
    step.ref_poc = c.ref_poc;
    ASSERT_EQ(0, EncodeStep(encoder.get(), step));
    EXPECT_EQ(c.rpicdelta, callback_.outputs.back().info.h264.rpicdelta) << c.poc;
  }
  // Checks steps and not absolute values, so the id of the first frame may be any number.
  for (size_t i = 1; i < callback_.outputs.size(); ++i) {
    EXPECT_EQ((callback_.outputs[i - 1].info.h264.picture_id + 1) & 0x7FFF,
              callback_.outputs[i].info.h264.picture_id);
  }
  // Ids wrap from 32767 to 0.
  core_.default_step = Coded(wels::videoFrameTypeP);
  // Ids have 15 bits, so 32768 frames reach 32767 from any start. The bound makes the loop end
  // even if the ids stop counting, and the ASSERT after it then reports the failure.
  for (int i = 0; i < 32768 && callback_.outputs.back().info.h264.picture_id != 32767; ++i) {
    encoder->Encode(Picture(640, 480), nullptr, nullptr);
  }
  ASSERT_EQ(32767, callback_.outputs.back().info.h264.picture_id);
  encoder->Encode(Picture(640, 480), nullptr, nullptr);
  EXPECT_EQ(0, callback_.outputs.back().info.h264.picture_id);
}

// Key frames after the first are at most one per minimum interval; a request
// inside it is coded once the interval has passed.
TEST_F(H264EncoderImplTest, KeyFrameRequestsInsideTheMinimumIntervalWait) {
  const std::vector<VideoFrameType> key = {VideoFrameType::kKey};
  std::unique_ptr<H264EncoderImpl> encoder = Started(Settings(640, 480));
  EncodeStep(encoder.get(), Coded(wels::videoFrameTypeIDR));  // the first frame
  clock_.AdvanceTimeMilliseconds(100);
  EncodeStep(encoder.get(), Coded(wels::videoFrameTypeIDR), 640, 480, &key);
  // One call after two frames: the first frame forced nothing, and the first request after it was
  // granted at once, although only 100 ms had passed.
  ASSERT_EQ(1u, core_.forced_intra_layers.size());
  EXPECT_EQ(-1, core_.forced_intra_layers[0]);
  clock_.AdvanceTimeMilliseconds(500);
  // 500 ms after the forced key frame, so the request is held back and the step answers with a P
  // frame.
  EncodeStep(encoder.get(), Coded(wels::videoFrameTypeP), 640, 480, &key);
  clock_.AdvanceTimeMilliseconds(400);
  // 900 ms after the forced key frame and with no new request. The held one must neither be coded
  // early nor be forgotten.
  EncodeStep(encoder.get(), Coded(wels::videoFrameTypeP));
  EXPECT_EQ(1u, core_.forced_intra_layers.size());
  clock_.AdvanceTimeMilliseconds(101);
  // 1001 ms after the forced key frame. This call asks for nothing either, so the second forced
  // key frame comes from the request held since the 500 ms mark.
  EncodeStep(encoder.get(), Coded(wels::videoFrameTypeIDR));
  EXPECT_EQ(2u, core_.forced_intra_layers.size());
  // The key-frame optimisation is off in this test, so the QP range is never touched.
  EXPECT_TRUE(core_.OptionValues(wels::ENCODER_OPTION_MINMAX_QP).empty());
}

TEST_F(H264EncoderImplTest, KeyFrameOptimisationCodesAnEarlyKeyFrameAtLimitedQp) {
  KivGlobalConfig::i_op_enable_ = true;
  KivGlobalConfig::i_op_min_i_interval = 300;
  KivGlobalConfig::i_op_min_qplimit_interval_ = 2000;
  const std::vector<VideoFrameType> key = {VideoFrameType::kKey};
  std::unique_ptr<H264EncoderImpl> encoder = Started(Settings(640, 480));
  EncodeStep(encoder.get(), Coded(wels::videoFrameTypeIDR));
  clock_.AdvanceTimeMilliseconds(100);
  EncodeStep(encoder.get(), Coded(wels::videoFrameTypeIDR), 640, 480, &key);
  // The first request after the first frame is answered at the normal QP range even with the
  // optimisation on.
  EXPECT_TRUE(core_.OptionValues(wels::ENCODER_OPTION_MINMAX_QP).empty());
  core_.options.clear();
  clock_.AdvanceTimeMilliseconds(500);
  // 500 ms after the last key frame: past the 300 ms minimum interval, so it is coded, but inside
  // the 2000 ms limit, so it is coded at a limited QP.
  EncodeStep(encoder.get(), Coded(wels::videoFrameTypeIDR), 640, 480, &key);
  EXPECT_EQ(2u, core_.forced_intra_layers.size());
  const std::vector<std::vector<uint8_t>> ranges =
      core_.OptionValues(wels::ENCODER_OPTION_MINMAX_QP);
  ASSERT_EQ(2u, ranges.size());
  wels::SQpRange limited, normal;
  // The core keeps option values as raw bytes. Copying them into a real struct avoids reading it
  // through a pointer that may not be aligned for it.
  memcpy(&limited, ranges[0].data(), sizeof(limited));
  memcpy(&normal, ranges[1].data(), sizeof(normal));
  // The limited range starts at 35, just above the normal maximum of 34, so each QP allowed for
  // this key frame is coarser than what the normal range allows.
  EXPECT_EQ(35, limited.iMinQp);
  EXPECT_EQ(51, limited.iMaxQp);
  EXPECT_EQ(22, normal.iMinQp);
  EXPECT_EQ(34, normal.iMaxQp);
  core_.options.clear();
  EncodeStep(encoder.get(), Coded(wels::videoFrameTypeP));
  // The normal range came back within the same call as the key frame, so the frame after it has
  // nothing left to restore.
  EXPECT_TRUE(core_.OptionValues(wels::ENCODER_OPTION_MINMAX_QP).empty());
}

TEST_F(H264EncoderImplTest, LongTermFeedbackReachesTheCodecOnlyWithTheSwitch) {
  CodecSpecificFrameInfo feedback;
  feedback.codec_type = kVideoCodecH264;
  feedback.h264.has_ltr_feedback = true;
  feedback.h264.ltr_feedback_count = 2;
  // The type is in the low 16 bits, the IDR picture id in the 16 above and the frame number from
  // bit 32: here 4, 2 and 7, which the marking checks below expect.
  feedback.h264.ltr_feedback[0] = (uint64_t{7} << 32) | (2u << 16) | 4u;  // marking success
  // Bit 47 marks a recovery request, which leaves 15 bits for the frame number, here 9. The low 16
  // bits now hold the last correct frame number instead of a type, and 0xFFFF read as a signed
  // value is -1.
  feedback.h264.ltr_feedback[1] =
      (uint64_t{1} << 47) | (uint64_t{9} << 32) | (2u << 16) | 0xFFFFu;  // recovery
  std::unique_ptr<H264EncoderImpl> encoder = Started(Settings(640, 480));
  EncodeStep(encoder.get(), Coded(wels::videoFrameTypeIDR), 640, 480, nullptr, &feedback);
  EXPECT_TRUE(core_.OptionValues(wels::ENCODER_LTR_MARKING_FEEDBACK).empty());
  EXPECT_TRUE(core_.OptionValues(wels::ENCODER_LTR_RECOVERY_REQUEST).empty());

  GetH264CodecSwitches().openh264_ltr = 1;
  // A new encoder is needed because the codec's long-term references are turned on at
  // initialisation; setting the switch under the first encoder would not do that.
  std::unique_ptr<H264EncoderImpl> ltr = Started(Settings(640, 480));
  EncodeStep(ltr.get(), Coded(wels::videoFrameTypeIDR), 640, 480, nullptr, &feedback);
  const auto marking =
      core_.LastOption<wels::SWelsLtrMarkingFeedback>(wels::ENCODER_LTR_MARKING_FEEDBACK);
  EXPECT_EQ(4u, marking.uiFeedbackType);
  EXPECT_EQ(2u, marking.uiIDRPicId);
  EXPECT_EQ(7, marking.iLTRFrameNum);
  const auto request =
      core_.LastOption<wels::SWelsLtrRecoverRequest>(wels::ENCODER_LTR_RECOVERY_REQUEST);
  EXPECT_EQ(1u, request.uiFeedbackType);
  EXPECT_EQ(2u, request.uiIDRPicId);
  EXPECT_EQ(-1, request.iLastCorrectFrameNum);
  EXPECT_EQ(9, request.iCurrentFrameNum);
  EXPECT_EQ(0, request.iPPSId);
  EXPECT_TRUE(request.bIdrAllowed);  // no key frame after the first yet

  // The IDR's own answer (frame number 0) is no feedback for the codec, and
  // a frame without information reads none.
  core_.options.clear();
  // Hides the recovery request that is still in the second entry: the encoder may read only as
  // many entries as the count says.
  feedback.h264.ltr_feedback_count = 1;
  feedback.h264.ltr_feedback[0] = (3u << 16) | 4u;
  EncodeStep(ltr.get(), Coded(wels::videoFrameTypeP), 640, 480, nullptr, &feedback);
  EncodeStep(ltr.get(), Coded(wels::videoFrameTypeP), 640, 480, nullptr, nullptr);
  EXPECT_TRUE(core_.OptionValues(wels::ENCODER_LTR_MARKING_FEEDBACK).empty());
}

TEST_F(H264EncoderImplTest, QualityStatisticsCountOnlyTheFirstStreamIndex) {
  GlobalConfigRecord psnr;
  psnr.psnr_output_mode = 1;
  KivGlobalConfig::SetConfig(&psnr);
  // The statistics belong to the whole process, so the test checks growth from this value and not
  // a total.
  const int64_t before = EncoderQualityStats::Get().all_frames().count;
  std::unique_ptr<H264EncoderImpl> small = Started(Settings(160, 120));  // index 1
  EXPECT_TRUE(InitParams().bCalcPSNR);
  EncodeStep(small.get(), Coded(wels::videoFrameTypeIDR), 160, 120);
  // The codec was asked for PSNR here too, as checked above, so it is the stream index that keeps
  // this frame out of the count.
  EXPECT_EQ(before, EncoderQualityStats::Get().all_frames().count);
  std::unique_ptr<H264EncoderImpl> vga = Started(Settings(640, 480));  // index 0
  EncodeStep(vga.get(), Coded(wels::videoFrameTypeIDR, {Nal(0x65, 11)}));
  const GlobalConfigRecord defaults;
  // ScopedEncoderSwitches does not cover this configuration, so it is put back by hand. The checks
  // before it are EXPECTs, which carry on after a failure, so this line is still reached.
  KivGlobalConfig::SetConfig(&defaults);
  EXPECT_EQ(before + 1, EncoderQualityStats::Get().all_frames().count);
}

// The real boundary: x264's access units replayed through the encoder come
// out as fragments that rebuild a stream ffmpeg decodes to the same frames.
TEST_F(H264EncoderImplTest, FragmentsRebuildTheCodedStream) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "x264, ffmpeg or ffprobe missing";
  kiv_test::ScopedTempDir dir("kiv_h264_encoder_");
  // The delimiters let the stream be cut into one unit per frame, two slices give each frame more
  // than one NAL unit, and a key interval of 6 over 12 frames puts key frames at 0 and 6, the two
  // counted below.
  const std::string source = kiv_test::MakeX264Stream(
      dir.path(), "s.h264", "320x240", 12, {"--aud", "--slices", "2", "--keyint", "6"});
  ASSERT_FALSE(source.empty());
  const std::vector<std::vector<uint8_t>> units =
      PacketSequenceBuilder::SplitAtDelimiters(kiv_test::ReadFileBytes(source));
  ASSERT_EQ(12u, units.size());
  std::unique_ptr<H264EncoderImpl> encoder = Started(Settings(320, 240));
  for (const std::vector<uint8_t>& unit : units) {
    ASSERT_EQ(0, EncodeStep(encoder.get(), ScriptedEncoderCore::ReplayStep(unit), 320, 240));
  }
  std::vector<uint8_t> rebuilt;
  int key_frames = 0;
  for (const RecordingEncodeCallback::Output& out : callback_.outputs) {
    if (out.type == VideoFrameType::kKey) ++key_frames;
    for (const std::vector<uint8_t>& fragment : out.fragments) {
      // Fragments leave out the start code, so one is put back before each. It always has four
      // bytes here whatever the source used, which is why the decoded frames are compared and not
      // the bytes.
      rebuilt.insert(rebuilt.end(), {0, 0, 0, 1});
      rebuilt.insert(rebuilt.end(), fragment.begin(), fragment.end());
    }
  }
  EXPECT_EQ(2, key_frames);
  const std::string path = dir.File("rebuilt.h264");
  ASSERT_TRUE(kiv_test::WriteFileBytes(path, rebuilt));
  const std::vector<std::string> expected = kiv_test::FrameMd5(source);
  // Guards the comparison below: if decoding gave no frames for either file, two empty lists would
  // compare equal.
  ASSERT_EQ(12u, expected.size());
  EXPECT_EQ(expected, kiv_test::FrameMd5(path));
}

}  // namespace
}  // namespace webrtc
