// The encoder interface class over a scripted encoder core: parameter
// translation, initialisation checks, core results, the option tables and
// the statistics log.

#include "codec/encoder/svc_encoder.h"

#include <math.h>
#include <string.h>

#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "codec/encoder/core_run_test_support.h"
#include "gtest/gtest.h"
#include "test/support/video_tools.h"

namespace wels {
namespace {

// An encoder core that keeps what it is given and answers as scripted.
class ScriptedCore : public IEncoderCore {
 public:
  struct Script {
    int32_t init_result = 0;
    int32_t adjust_result = 0;
    std::deque<int32_t> encode_results;  // 0 once empty
    int32_t frame_type = videoFrameTypeP;
    int32_t calls_to_param_adjust = 0;
    int32_t last_tl_weights_calls = 0;
    int32_t rc_min_qp = -1, rc_max_qp = -1;
  };
  explicit ScriptedCore(Script* script) : script_(script) {}

  int32_t InitEncoderExt(const SWelsSvcCodingParam& param, SLogContext*) override {
    if (script_->init_result != 0) return script_->init_result;
    param_ = param;
    state_ = SEncoderCoreState{};
    state_.pSvcParam = &param_;
    state_.iStatisticsLogInterval = 5000;
    context_ = true;
    return 0;
  }
  void UninitEncoderExt() override { context_ = false; }
  bool HasContext() const override { return context_; }
  SEncoderCoreState* State() override { return &state_; }
  int32_t EncodeExt(SWelsFrameBsInfo* out, const SWelsSourcePicture* picture) override {
    if (!context_) return 1;
    int32_t result = 0;
    if (!script_->encode_results.empty()) {
      result = script_->encode_results.front();
      script_->encode_results.pop_front();
    }
    memset(out, 0, sizeof(*out));
    out->iLayerNum = 1;
    out->sLayerInfo[0].uiLayerType = 1;
    out->sLayerInfo[0].eFrameType = script_->frame_type;
    out->sLayerInfo[0].iNalCount = 1;
    out->sLayerInfo[0].pNalLengthInByte = &nal_length_;
    out->uiTimeStamp = picture->uiTimeStamp;
    return result;
  }
  int32_t EncodeParameterSets(SWelsFrameBsInfo*) override { return context_ ? 0 : 4; }
  int32_t ForceCodingIDR(int32_t) override { return 0; }
  int32_t ParamAdjust(const SWelsSvcCodingParam& param) override {
    ++script_->calls_to_param_adjust;
    if (script_->adjust_result != 0) return script_->adjust_result;
    param_ = param;  // statistics, interval and log times stay
    return 0;
  }
  void UpdateLayerMaxFrameRate() override {}
  int32_t SetLayerBitrate(int32_t) override { return 0; }
  void SetProfile(int32_t, int32_t) override {}
  void SetLevel(int32_t, int32_t) override {}
  void SetNumRef(int32_t) override {}
  int32_t ApplyLtrOption(bool, int32_t) override { return 0; }
  void FilterLtrRecoveryRequest(SWelsLtrRecoverRequest*) override {}
  void FilterLtrMarkingFeedback(SWelsLtrMarkingFeedback*) override {}
  void RcInitFuncPointers(int32_t) override {}
  void RcInitTemporalLayerWeights() override { ++script_->last_tl_weights_calls; }
  void SetRcQpRange(int32_t min_qp, int32_t max_qp) override {
    script_->rc_min_qp = min_qp;
    script_->rc_max_qp = max_qp;
  }
  void ApplyBitVaryRange(int32_t) override {}
  void ApplyToolPreset(SWelsSvcCodingParam* param, int32_t preset) override { param->iToolPreset = preset; }
  bool HasPreprocessor() const override { return true; }
  int32_t PreprocessChangeResolution(int32_t, int32_t) override { return 0; }

  SWelsSvcCodingParam param_ = {};

 private:
  Script* script_;
  SEncoderCoreState state_ = {};
  bool context_ = false;
  int nal_length_ = 1000;
};

std::vector<std::string>* g_lines = nullptr;
void Keep(void*, int, const char* text) {
  const char* body = strstr(text, ", ");
  if (g_lines != nullptr) g_lines->push_back(body != nullptr ? body + 2 : text);
}

class SvcEncoderTest : public ::testing::Test {
 protected:
  SvcEncoderTest() {
    auto core = std::make_unique<ScriptedCore>(&script_);
    core_ = core.get();
    encoder_ = std::make_unique<CWelsH264SVCEncoder>(std::move(core));
    g_lines = &lines_;
    WelsTraceCallback sink = Keep;
    encoder_->SetOption(ENCODER_OPTION_TRACE_CALLBACK, &sink);
    int level = WELS_LOG_DETAIL;
    encoder_->SetOption(ENCODER_OPTION_TRACE_LEVEL, &level);
    lines_.clear();
  }
  ~SvcEncoderTest() override {
    encoder_.reset();
    g_lines = nullptr;
  }
  SWelsEncParamExt Camera(int width = 640, int height = 480) {
    SWelsEncParamExt p;
    encoder_->GetDefaultParams(&p);
    p.iPicWidth = width;
    p.iPicHeight = height;
    p.iTargetBitrate = 800000;
    p.fMaxFrameRate = 30;
    p.sSpatialLayers[0].fFrameRate = 30;
    return p;
  }
  bool Logged(const std::string& line) const {
    for (const std::string& l : lines_) {
      if (l == line) return true;
    }
    return false;
  }
  int Encode(int64_t timestamp, int width = 640, int height = 480) {
    SWelsSourcePicture picture = {};
    picture.iColorFormat = videoFormatI420;
    picture.iPicWidth = width;
    picture.iPicHeight = height;
    picture.uiTimeStamp = timestamp;
    SWelsFrameBsInfo out;
    return encoder_->EncodeFrame(&picture, &out);
  }
  int StatisticsLines() const {
    int n = 0;
    for (const std::string& l : lines_) n += l.find("Warning:EncoderStatistics: SpatialId = 0") == 0;
    return n;
  }

  ScriptedCore::Script script_;
  ScriptedCore* core_ = nullptr;
  std::unique_ptr<CWelsH264SVCEncoder> encoder_;
  std::vector<std::string> lines_;
};

TEST_F(SvcEncoderTest, DefaultParamsHoldTheTableAndZeroElsewhere) {
  SWelsEncParamExt p;
  memset(&p, 0x5a, sizeof(p));
  ASSERT_EQ(0, encoder_->GetDefaultParams(&p));
  EXPECT_EQ(1, encoder_->GetDefaultParams(nullptr));
  EXPECT_EQ(60.0f, p.fMaxFrameRate);
  EXPECT_EQ(-1, p.iNumRefFrame);
  EXPECT_EQ(30u, p.iLtrMarkPeriod);
  EXPECT_EQ(0.85f, p.fCasStrength);
  EXPECT_EQ(26, p.sSpatialLayers[3].iDLayerQp);
  EXPECT_EQ(1500, p.sSpatialLayers[3].sSliceArgument.uiSliceSizeConstraint);
  // Clearing every listed field leaves a record of zero bytes.
  SWelsEncParamExt cleared = p;
  cleared.fMaxFrameRate = 0;
  cleared.iTemporalLayerNum = cleared.iSpatialLayerNum = 0;
  cleared.iNumRefFrame = 0;
  cleared.eSpsPpsIdStrategy = 0;
  cleared.bEnableFrameSkip = false;
  cleared.iMaxQp = 0;
  cleared.bSkipVaaCalculation = cleared.bSliceLoadBalance = false;
  cleared.iLtrMarkPeriod = 0;
  cleared.iMultipleThreadIdc = 0;
  cleared.iBidePlanes = 0;
  cleared.fNrSharpSharpStrength = cleared.fNrSharpNrStrength = cleared.fAnsSharpStrength = 0;
  cleared.iAnsNrStrength = cleared.iAnsBox = 0;
  cleared.fCasStrength = cleared.fEqGain = 0;
  cleared.bEnableBackgroundDetection = cleared.bEnableAdaptiveQuant = false;
  cleared.bEnableFrameCroppingFlag = cleared.bEnableSceneChangeDetect = false;
  cleared.iToolPreset = 0;
  cleared.iMeMethod = cleared.iSubPelRefine = 0;
  cleared.fVaaIntraSadFactor = 0;
  cleared.iVaaIntraSadBlockSize = 0;
  for (SSpatialLayerConfig& layer : cleared.sSpatialLayers) {
    layer.fFrameRate = 0;
    layer.iDLayerQp = 0;
    layer.sSliceArgument.uiSliceSizeConstraint = 0;
    layer.uiVideoFormat = layer.uiColorPrimaries = layer.uiTransferCharacteristics = layer.uiColorMatrix = 0;
  }
  const std::vector<uint8_t> zeros(sizeof(cleared), 0);
  EXPECT_EQ(0, memcmp(zeros.data(), &cleared, sizeof(cleared)));
}

TEST_F(SvcEncoderTest, InitialisationTranslatesTheRecord) {
  struct Case {
    const char* name;
    std::function<void(SWelsEncParamExt*)> edit;
    std::function<void(const SWelsSvcCodingParam&)> check;
  };
  const Case kCases[] = {
      {"3 temporal layers", [](SWelsEncParamExt* p) { p->iTemporalLayerNum = 3; },
       [](const SWelsSvcCodingParam& c) { EXPECT_EQ(4u, c.uiGopSize); }},
      {"intra period 30 over GOP 4",
       [](SWelsEncParamExt* p) {
         p->iTemporalLayerNum = 3;
         p->uiIntraPeriod = 30;
       },
       [](const SWelsSvcCodingParam& c) { EXPECT_EQ(32u, c.uiIntraPeriod); }},
      {"intra period -1", [](SWelsEncParamExt* p) { p->uiIntraPeriod = static_cast<unsigned>(-1); },
       [](const SWelsSvcCodingParam& c) { EXPECT_EQ(0u, c.uiIntraPeriod); }},
      {"maximum under the target", [](SWelsEncParamExt* p) { p->iMaxBitrate = 500000; },
       [](const SWelsSvcCodingParam& c) { EXPECT_EQ(800000, c.iMaxBitrate); }},
      {"maximum 0", [](SWelsEncParamExt*) {}, [](const SWelsSvcCodingParam& c) { EXPECT_EQ(0, c.iMaxBitrate); }},
      {"1278 x 718",
       [](SWelsEncParamExt* p) {
         p->iPicWidth = 1278;
         p->iPicHeight = 718;
       },
       [](const SWelsSvcCodingParam& c) {
         EXPECT_EQ(1278, c.sLayerInternals[0].iActualWidth);
         EXPECT_EQ(718, c.sLayerInternals[0].iActualHeight);
         EXPECT_EQ(1280, c.sSpatialLayers[0].iVideoWidth);
         EXPECT_EQ(720, c.sSpatialLayers[0].iVideoHeight);
         EXPECT_EQ(800000, c.sSpatialLayers[0].iSpatialBitrate);
       }},
      {"camera LTR GOP 1", [](SWelsEncParamExt* p) { p->bEnableLongTermReference = true; },
       [](const SWelsSvcCodingParam& c) {
         EXPECT_EQ(3, c.iNumRefFrame);
         EXPECT_EQ(2, c.iLTRRefNum);
       }},
      {"screen LTR lossless GOP 4",
       [](SWelsEncParamExt* p) {
         p->iUsageType = SCREEN_CONTENT_REAL_TIME;
         p->bEnableLongTermReference = true;
         p->bIsLosslessLink = true;
         p->iTemporalLayerNum = 3;
       },
       [](const SWelsSvcCodingParam& c) {
         EXPECT_EQ(6, c.iNumRefFrame);
         EXPECT_EQ(4, c.iLTRRefNum);
       }},
      {"frame rate 75 and strategy 5",
       [](SWelsEncParamExt* p) {
         p->fMaxFrameRate = 75;
         p->eSpsPpsIdStrategy = 5;
       },
       [](const SWelsSvcCodingParam& c) {
         EXPECT_EQ(60.0f, c.fMaxFrameRate);
         EXPECT_EQ(INCREASING_ID, c.eSpsPpsIdStrategy);
         EXPECT_EQ(66, c.sSpatialLayers[0].uiProfileIdc);
       }},
  };
  for (const Case& c : kCases) {
    SWelsEncParamExt p = Camera();
    c.edit(&p);
    ASSERT_EQ(0, encoder_->InitializeExt(&p)) << c.name;
    SCOPED_TRACE(c.name);
    c.check(core_->param_);
  }
}

TEST_F(SvcEncoderTest, FailedCoreInitialisationLeavesTheEncoderUninitialised) {
  script_.init_result = 3;
  SWelsEncParamExt p = Camera();
  EXPECT_EQ(1, encoder_->InitializeExt(&p));
  EXPECT_TRUE(Logged("Error:CWelsH264SVCEncoder::Initialize(), WelsInitEncoderExt failed."));
  EXPECT_EQ(1, Encode(0));
  EXPECT_EQ(1, encoder_->InitializeExt(nullptr));
}

// The production encoder, and in |p| its default record at |width| x
// |height| and 500 kbit/s; null when it cannot be made.
ISVCEncoder* ProductionEncoder(int width, int height, SWelsEncParamExt* p) {
  ISVCEncoder* encoder = nullptr;
  if (WelsCreateEncoder(&encoder) != 0) return nullptr;
  encoder->GetDefaultParams(p);
  p->iPicWidth = width;
  p->iPicHeight = height;
  p->iTargetBitrate = 500000;
  return encoder;
}

TEST(SvcEncoderEntryTest, TheProductionCoreStartsCavlcAndCabac) {
  SWelsEncParamExt p;
  ISVCEncoder* encoder = ProductionEncoder(320, 240, &p);
  ASSERT_NE(nullptr, encoder);
  for (int cabac : {0, 1}) {
    p.iEntropyCodingModeFlag = cabac;
    ::testing::internal::CaptureStderr();
    const int started = encoder->InitializeExt(&p);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(0, started) << (cabac ? "CABAC: " : "CAVLC: ") << log;
    EXPECT_EQ(0, encoder->Uninitialize());
  }
  WelsDestroyEncoder(encoder);
  WelsDestroyEncoder(nullptr);
}

// The I420 picture of width x height over `pixels`, stamped `timestamp`.
SWelsSourcePicture I420Of(std::vector<uint8_t>* pixels, int width, int height, int64_t timestamp) {
  SWelsSourcePicture picture = {};
  picture.iColorFormat = videoFormatI420;
  picture.iPicWidth = width;
  picture.iPicHeight = height;
  picture.iStride[0] = width;
  picture.iStride[1] = picture.iStride[2] = width / 2;
  picture.pData[0] = pixels->data();
  picture.pData[1] = pixels->data() + width * height;
  picture.pData[2] = pixels->data() + width * height * 5 / 4;
  picture.uiTimeStamp = timestamp;
  return picture;
}

// A new picture size through the parameter option makes the core a new
// context: the encoder goes on at the new size (under ASan: nothing of the
// freed context is read, as the statistics log after the change once did).
TEST(SvcEncoderEntryTest, TheProductionCoreTakesANewPictureSize) {
  SWelsEncParamExt p;
  ISVCEncoder* encoder = ProductionEncoder(640, 480, &p);
  ASSERT_NE(nullptr, encoder);
  ASSERT_EQ(0, encoder->InitializeExt(&p));
  auto encode = [&](int width, int height, int64_t timestamp) {
    std::vector<uint8_t> pixels(width * height * 3 / 2, 128);
    SWelsSourcePicture picture = I420Of(&pixels, width, height, timestamp);
    SWelsFrameBsInfo out = {};
    const int result = encoder->EncodeFrame(&picture, &out);
    return result == 0 && out.iLayerNum > 0;
  };
  EXPECT_TRUE(encode(640, 480, 0));
  p.iPicWidth = p.sSpatialLayers[0].iVideoWidth = 480;
  p.iPicHeight = p.sSpatialLayers[0].iVideoHeight = 368;
  EXPECT_EQ(0, encoder->SetOption(ENCODER_OPTION_SVC_ENCODE_PARAM_EXT, &p));
  EXPECT_TRUE(encode(480, 368, 33));
  EXPECT_EQ(0, encoder->Uninitialize());
  WelsDestroyEncoder(encoder);
}

TEST_F(SvcEncoderTest, PictureChecksAndCoreResults) {
  SWelsEncParamExt p = Camera();
  ASSERT_EQ(0, encoder_->InitializeExt(&p));
  SWelsSourcePicture picture = {};
  picture.iPicWidth = 640;
  picture.iPicHeight = 480;
  SWelsFrameBsInfo out;
  EXPECT_EQ(1, encoder_->EncodeFrame(&picture, &out));
  EXPECT_TRUE(Logged("Error:CWelsH264SVCEncoder::EncodeFrame(), wrong iColorFormat 0"));
  EXPECT_EQ(5, Encode(0, 15, 240));
  EXPECT_EQ(1, encoder_->EncodeFrame(nullptr, &out));

  script_.encode_results = {8};
  EXPECT_EQ(2, Encode(33));
  EXPECT_TRUE(core_->HasContext());

  for (int32_t fatal : {1, 32, 64}) {
    ASSERT_EQ(0, encoder_->InitializeExt(&p));
    script_.encode_results = {fatal};
    EXPECT_EQ(3, Encode(66)) << fatal;
    EXPECT_EQ(3, Encode(99)) << fatal;  // the core has no context any more
    int interval = 1000;
    EXPECT_EQ(4, encoder_->SetOption(ENCODER_OPTION_STATISTICS_LOG_INTERVAL, &interval)) << fatal;
    EXPECT_EQ(4, encoder_->GetOption(ENCODER_OPTION_STATISTICS_LOG_INTERVAL, &interval)) << fatal;
    EXPECT_EQ(0, encoder_->Uninitialize());
  }
  EXPECT_EQ(1, Encode(0));  // uninitialised
}

TEST_F(SvcEncoderTest, OptionsBeforeInitialisationAndUnknownIds) {
  int value = 3;
  for (int id = 0; id <= 41; ++id) {
    const bool trace_option = id >= ENCODER_OPTION_TRACE_LEVEL && id <= ENCODER_OPTION_TRACE_CALLBACK_CONTEXT;
    if (id == ENCODER_OPTION_TRACE_CALLBACK) continue;  // its value is a function
    void* arg = id == ENCODER_OPTION_TRACE_CALLBACK_CONTEXT ? static_cast<void*>(&arg) : &value;
    EXPECT_EQ(trace_option ? 0 : 4, encoder_->SetOption(static_cast<EWelsEncoderOption>(id), arg)) << id;
    EXPECT_EQ(1, encoder_->SetOption(static_cast<EWelsEncoderOption>(id), nullptr)) << id;
  }
  SWelsEncParamExt p = Camera();
  ASSERT_EQ(0, encoder_->InitializeExt(&p));
  EXPECT_EQ(1, encoder_->SetOption(static_cast<EWelsEncoderOption>(42), &value));
  EXPECT_EQ(1, encoder_->GetOption(static_cast<EWelsEncoderOption>(42), &value));
  EXPECT_EQ(0, encoder_->SetOption(ENCODER_OPTION_DATAFORMAT, &value));
  int format = 0;
  EXPECT_EQ(0, encoder_->GetOption(ENCODER_OPTION_DATAFORMAT, &format));
  EXPECT_EQ(3, format);
  int zero = 0;
  EXPECT_EQ(1, encoder_->SetOption(ENCODER_OPTION_DATAFORMAT, &zero));
  EXPECT_EQ(1, encoder_->GetOption(ENCODER_OPTION_SVC_ENCODE_PARAM_EXT, nullptr));
}

TEST_F(SvcEncoderTest, OptionValuesAndRefusals) {
  SWelsEncParamExt p = Camera();
  ASSERT_EQ(0, encoder_->InitializeExt(&p));
  const SWelsEncParamExt& coded = core_->param_;

  SQpRange range = {30, 20};
  EXPECT_EQ(1, encoder_->SetOption(ENCODER_OPTION_MINMAX_QP, &range));
  EXPECT_TRUE(Logged("Error:CWelsH264SVCEncoder::SetOption():ENCODER_OPTION_MINMAX_QP, error!"));
  range = {0, 51};
  EXPECT_EQ(0, encoder_->SetOption(ENCODER_OPTION_MINMAX_QP, &range));
  EXPECT_EQ(0, script_.rc_min_qp);
  EXPECT_EQ(51, script_.rc_max_qp);

  const struct {
    float value;
    int result;
    float stored;
  } kRates[] = {{75.0f, 0, 60.0f}, {0.5f, 0, 1.0f}, {0.0f, 1, 1.0f}, {-2.0f, 1, 1.0f}};
  for (const auto& c : kRates) {
    float rate = c.value;
    EXPECT_EQ(c.result, encoder_->SetOption(ENCODER_OPTION_FRAME_RATE, &rate)) << c.value;
    float read = 0;
    encoder_->GetOption(ENCODER_OPTION_FRAME_RATE, &read);
    EXPECT_EQ(c.stored, read) << c.value;
  }

  unsigned int weights = 2;
  EXPECT_EQ(1, encoder_->SetOption(ENCODER_OPTION_TL_WEIGHTS, &weights));
  EXPECT_EQ(0, coded.iTLWIdx);
  weights = 1;
  const int32_t rebuilt = script_.last_tl_weights_calls;
  EXPECT_EQ(0, encoder_->SetOption(ENCODER_OPTION_TL_WEIGHTS, &weights));
  EXPECT_EQ(1, coded.iTLWIdx);
  EXPECT_EQ(rebuilt + 1, script_.last_tl_weights_calls);

  SBitrateInfo bitrate = {7, 0};
  EXPECT_EQ(1, encoder_->GetOption(ENCODER_OPTION_BITRATE, &bitrate));
  bitrate = {4, 1000000};
  EXPECT_EQ(0, encoder_->SetOption(ENCODER_OPTION_BITRATE, &bitrate));
  EXPECT_EQ(1000000, coded.iTargetBitrate);
  bitrate = {0, 0};
  EXPECT_EQ(1, encoder_->SetOption(ENCODER_OPTION_BITRATE, &bitrate));
  EXPECT_TRUE(Logged("Error:CWelsH264SVCEncoder::SetOption():ENCODER_OPTION_BITRATE,iBitrate = 0"));

  int strategy = 5;
  EXPECT_EQ(1, encoder_->SetOption(ENCODER_OPTION_SPS_PPS_ID_STRATEGY, &strategy));
  EXPECT_TRUE(Logged("Error: CWelsH264SVCEncoder::SetOption eSpsPpsIdStrategy(5) not in valid range, unchanged! "
                     "existing=1"));
  strategy = CONSTANT_ID;
  EXPECT_EQ(0, encoder_->SetOption(ENCODER_OPTION_SPS_PPS_ID_STRATEGY, &strategy));
  EXPECT_EQ(CONSTANT_ID, coded.eSpsPpsIdStrategy);

  p.eSpsPpsIdStrategy = SPS_LISTING;
  ASSERT_EQ(0, encoder_->InitializeExt(&p));
  strategy = CONSTANT_ID;
  EXPECT_EQ(1, encoder_->SetOption(ENCODER_OPTION_SPS_PPS_ID_STRATEGY, &strategy));
  EXPECT_EQ(SPS_LISTING, core_->param_.eSpsPpsIdStrategy);

  int period = -4;
  EXPECT_EQ(0, encoder_->SetOption(ENCODER_OPTION_IDR_INTERVAL, &period));
  EXPECT_EQ(0u, core_->param_.uiIntraPeriod);

  SResolution same = {640, 480};
  EXPECT_EQ(0, encoder_->SetOption(ENCODER_OPTION_RESOLUTION_CHANGE, &same));
  SResolution other = {320, 240};
  EXPECT_EQ(1, encoder_->SetOption(ENCODER_OPTION_RESOLUTION_CHANGE, &other));  // bEnableRCC off
}

TEST_F(SvcEncoderTest, StatisticsComeWithThe61stPictureThenAtTheInterval) {
  SWelsEncParamExt p = Camera();
  ASSERT_EQ(0, encoder_->InitializeExt(&p));
  int64_t ts = 0;
  int frames = 0;
  auto encode_until_logged = [&]() {
    const int before = StatisticsLines();
    while (StatisticsLines() == before && frames < 2000) {
      ts += 33;
      ++frames;
      ASSERT_EQ(0, Encode(ts));
    }
  };
  // Timestamps start at 33 ms: the first picture that passes both tests is
  // the 61st, once 5000 ms have gone by since time 0 too.
  encode_until_logged();
  EXPECT_EQ(152, frames);  // 152 x 33 ms is the first timestamp >= 5000
  const int64_t first = ts;
  encode_until_logged();
  EXPECT_GE(ts - first, 5000);
  EXPECT_LT(ts - first, 5000 + 33);

  // A parameter change keeps the interval and the last log time.
  ASSERT_EQ(0, encoder_->SetOption(ENCODER_OPTION_SVC_ENCODE_PARAM_EXT, &p));
  EXPECT_TRUE(Logged(
      "Info:CWelsH264SVCEncoder::SetOption():ENCODER_OPTION_SVC_ENCODE_PARAM_EXT, LogStatisticsBeforeNewEncoding"));
  const int64_t second = ts;
  encode_until_logged();
  EXPECT_GE(ts - second, 5000);
  EXPECT_LT(ts - second, 5000 + 33);
}

TEST_F(SvcEncoderTest, SixtyOnePicturesSufficeOnceTheIntervalHasPassed) {
  SWelsEncParamExt p = Camera();
  ASSERT_EQ(0, encoder_->InitializeExt(&p));
  // Timestamps far from time 0: only the picture count holds the log back.
  for (int i = 1; i <= 60; ++i) ASSERT_EQ(0, Encode(100000 + i * 33));
  EXPECT_EQ(0, StatisticsLines());
  ASSERT_EQ(0, Encode(100000 + 61 * 33));
  EXPECT_EQ(1, StatisticsLines());
}

TEST_F(SvcEncoderTest, AZeroIntervalWithAStillClockDividesByNothing) {
  SWelsEncParamExt p = Camera();
  ASSERT_EQ(0, encoder_->InitializeExt(&p));
  int interval = 0;
  ASSERT_EQ(0, encoder_->SetOption(ENCODER_OPTION_STATISTICS_LOG_INTERVAL, &interval));
  for (int i = 0; i < 200; ++i) ASSERT_EQ(0, Encode(0));  // the timestamp never advances
  SWelsEncoderStatistics stats = {};
  ASSERT_EQ(0, encoder_->GetOption(ENCODER_OPTION_GET_STATISTICS, &stats));
  EXPECT_EQ(200u, stats.uiInputFrameCount);
  EXPECT_TRUE(std::isfinite(stats.fLatestFrameRate));
  EXPECT_EQ(0.0f, stats.fLatestFrameRate);
  EXPECT_EQ(0u, stats.uiBitRate);
  EXPECT_GT(StatisticsLines(), 0);
}

// A width x height picture of smooth waves moved by (dx, dy) samples per
// frame; frame f of it, kept in `pixels`.
SWelsSourcePicture MovingWaves(int width, int height, int dx, int dy, int f, std::vector<uint8_t>* pixels) {
  pixels->assign(width * height * 3 / 2, 128);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double u = x + dx * f, v = y + dy * f;
      (*pixels)[y * width + x] =
          static_cast<uint8_t>(128 + 50 * sin(0.21 * u) + 40 * cos(0.17 * v) + 20 * sin(0.05 * (u + v)));
    }
  }
  return I420Of(pixels, width, height, 33 * f);
}

// The statistics carry the rate control's figures of the last picture:
// its average QP and the share of still, axial and diagonal macroblocks
// (what the screen encoders' feature search follows). Waves moving by
// (3, 2) samples are diagonal, the same waves at rest still.
TEST(SvcEncoderEntryTest, StatisticsCarryTheMotionOfTheLastPicture) {
  SWelsEncParamExt p;
  ISVCEncoder* encoder = ProductionEncoder(320, 240, &p);
  ASSERT_NE(nullptr, encoder);
  p.bEnableFrameSkip = false;
  ASSERT_EQ(0, encoder->InitializeExt(&p));
  std::vector<uint8_t> pixels;
  SWelsEncoderStatistics stats = {};
  for (int f = 0; f < 6; ++f) {
    SWelsSourcePicture picture = MovingWaves(320, 240, 3, 2, f, &pixels);
    SWelsFrameBsInfo out = {};
    ASSERT_EQ(0, encoder->EncodeFrame(&picture, &out)) << f;
  }
  ASSERT_EQ(0, encoder->GetOption(ENCODER_OPTION_GET_STATISTICS, &stats));
  EXPECT_GT(stats.iDiagonalMvPercent, 50);
  EXPECT_LT(stats.iZeroMvPercent, 10);
  EXPECT_GT(stats.uiAverageFrameQP, 0u);
  EXPECT_LE(stats.uiAverageFrameQP, 51u);
  for (int f = 6; f < 10; ++f) {
    SWelsSourcePicture picture = MovingWaves(320, 240, 3, 2, 5, &pixels);
    picture.uiTimeStamp = 33 * f;
    SWelsFrameBsInfo out = {};
    ASSERT_EQ(0, encoder->EncodeFrame(&picture, &out)) << f;
  }
  ASSERT_EQ(0, encoder->GetOption(ENCODER_OPTION_GET_STATISTICS, &stats));
  EXPECT_GT(stats.iZeroMvPercent, 90);
  EXPECT_EQ(0, stats.iDiagonalMvPercent);
  EXPECT_EQ(0, encoder->Uninitialize());
  WelsDestroyEncoder(encoder);
}

// A picture counter check for a bitrate-only change: the pictures after it
// are P pictures that go on from the ones before (frame_num and picture
// order), so ffmpeg, stopping at its first error, decodes the whole stream,
// each picture in its place.
class BitrateChangeRun {
 public:
  static constexpr int kFrames = 12;
  static constexpr int kChangeAt = 6;
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;

  BitrateChangeRun() {
    char dir[] = "/tmp/enc_rate_change_XXXXXX";
    if (mkdtemp(dir) != nullptr) dir_ = dir;
  }
  ~BitrateChangeRun() {
    if (!dir_.empty()) kiv_test::RunTool({"rm", "-rf", dir_});
  }

  // Encodes kFrames pictures of moving waves; `change` runs before picture
  // kChangeAt. False when a step failed.
  bool Encode(ISVCEncoder* encoder, const std::function<int()>& change) {
    std::vector<uint8_t> pixels, stream, source;
    for (int f = 0; f < kFrames; ++f) {
      if (f == kChangeAt && change() != 0) return false;
      SWelsSourcePicture picture = MovingWaves(kWidth, kHeight, 3, 2, f, &pixels);
      source.insert(source.end(), pixels.begin(), pixels.end());
      SWelsFrameBsInfo out = {};
      if (encoder->EncodeFrame(&picture, &out) != 0) return false;
      frame_types.push_back(out.eFrameType);
      for (int l = 0; l < out.iLayerNum; ++l) {
        const SLayerBsInfo& layer = out.sLayerInfo[l];
        int bytes = 0;
        for (int n = 0; n < layer.iNalCount; ++n) bytes += layer.pNalLengthInByte[n];
        stream.insert(stream.end(), layer.pBsBuf, layer.pBsBuf + bytes);
      }
    }
    return kiv_test::WriteFileBytes(StreamPath(), stream) && kiv_test::WriteFileBytes(SourcePath(), source);
  }

  std::string StreamPath() const { return dir_ + "/ours.264"; }
  std::string SourcePath() const { return dir_ + "/source.yuv"; }
  std::string ReconPath() const { return dir_ + "/rec.yuv"; }
  std::vector<std::string> Decoded() const { return kiv_test::FrameMd5(StreamPath(), {"-xerror", "-f", "h264"}); }
  std::vector<std::string> Reconstructed() const {
    return kiv_test::FrameMd5(ReconPath(), {"-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", "320x240"});
  }
  std::string DecodeErrors() const {
    return kiv_test::RunTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-xerror", "-f", "h264", "-i", StreamPath(),
                              "-f", "null", "-"});
  }
  // ffmpeg's PSNR-Y of each decoded picture against the source picture in
  // the same place.
  std::vector<double> PsnrY() const {
    return wels_test::FfmpegStreamPsnrY(StreamPath(), SourcePath(), "320x240", dir_ + "/psnr.txt");
  }

  std::vector<int> frame_types;

 private:
  std::string dir_;
};

// A bitrate-only change through the extended record keeps the running
// encoder: ffmpeg decodes the whole stream to the reconstruction.
TEST(SvcEncoderEntryTest, ABitrateChangeThroughTheExtendedRecordKeepsThePictureCounters) {
  BitrateChangeRun run;
  SWelsEncParamExt p;
  ISVCEncoder* encoder = ProductionEncoder(BitrateChangeRun::kWidth, BitrateChangeRun::kHeight, &p);
  ASSERT_NE(nullptr, encoder);
  p.bEnableFrameSkip = false;
  p.bEnableReconDump = true;
  ASSERT_EQ(0, encoder->InitializeExt(&p));
  const std::string recon = run.ReconPath();
  SReconDumpFile dump = {0, recon.c_str()};
  ASSERT_EQ(0, encoder->SetOption(ENCODER_OPTION_RECON_DUMP_FILE, &dump));
  ASSERT_TRUE(run.Encode(encoder, [&] {
    p.iTargetBitrate *= 2;
    p.sSpatialLayers[0].iSpatialBitrate = p.iTargetBitrate;
    return encoder->SetOption(ENCODER_OPTION_SVC_ENCODE_PARAM_EXT, &p);
  }));
  EXPECT_EQ(0, encoder->Uninitialize());
  WelsDestroyEncoder(encoder);
  for (int f = 0; f < BitrateChangeRun::kFrames; ++f)
    EXPECT_EQ(f == 0 ? videoFrameTypeIDR : videoFrameTypeP, run.frame_types[f]) << f;
  EXPECT_EQ("", run.DecodeErrors());
  const std::vector<std::string> reconstructed = run.Reconstructed();
  EXPECT_EQ(static_cast<size_t>(BitrateChangeRun::kFrames), reconstructed.size());
  EXPECT_EQ(reconstructed, run.Decoded());
}

// The same through the base record, which carries no dump setting: each
// decoded picture matches the source picture in its place.
TEST(SvcEncoderEntryTest, ABitrateChangeThroughTheBaseRecordKeepsThePictureCounters) {
  constexpr double kLeastPsnrY = 30;
  BitrateChangeRun run;
  SWelsEncParamExt ext;
  ISVCEncoder* encoder = ProductionEncoder(BitrateChangeRun::kWidth, BitrateChangeRun::kHeight, &ext);
  ASSERT_NE(nullptr, encoder);
  SWelsEncParamBase base = {};
  base.iUsageType = CAMERA_VIDEO_REAL_TIME;
  base.iPicWidth = BitrateChangeRun::kWidth;
  base.iPicHeight = BitrateChangeRun::kHeight;
  base.iTargetBitrate = 1000000;
  base.iRCMode = RC_BITRATE_MODE;
  base.fMaxFrameRate = 30;
  ASSERT_EQ(0, encoder->Initialize(&base));
  ASSERT_TRUE(run.Encode(encoder, [&] {
    base.iTargetBitrate *= 2;
    return encoder->SetOption(ENCODER_OPTION_SVC_ENCODE_PARAM_BASE, &base);
  }));
  EXPECT_EQ(0, encoder->Uninitialize());
  WelsDestroyEncoder(encoder);
  for (int f = 0; f < BitrateChangeRun::kFrames; ++f)
    EXPECT_EQ(f == 0 ? videoFrameTypeIDR : videoFrameTypeP, run.frame_types[f]) << f;
  EXPECT_EQ("", run.DecodeErrors());
  const std::vector<double> psnr = run.PsnrY();
  ASSERT_EQ(static_cast<size_t>(BitrateChangeRun::kFrames), psnr.size());
  for (int f = 0; f < BitrateChangeRun::kFrames; ++f) EXPECT_GT(psnr[f], kLeastPsnrY) << "picture " << f;
}

// Two screen encoders with intra block copy on two threads at once: each
// reads and writes the process-wide feature-search switch from its
// figures, one still and one moving (TSan sees no race), and each codes
// every picture.
TEST(SvcEncoderEntryTest, TwoScreenEncodersShareTheFeatureSearchSwitch) {
  auto run = [](int dx, int dy, int* coded) {
    SWelsEncParamExt p;
    ISVCEncoder* encoder = ProductionEncoder(160, 128, &p);
    if (encoder == nullptr) return;
    p.iUsageType = SCREEN_CONTENT_REAL_TIME;
    p.bEnableIBC = true;
    p.SCCOpt = true;
    p.bEnableFrameSkip = false;
    if (encoder->InitializeExt(&p) == 0) {
      std::vector<uint8_t> pixels;
      for (int f = 0; f < 20; ++f) {
        SWelsSourcePicture picture = MovingWaves(160, 128, dx, dy, f, &pixels);
        SWelsFrameBsInfo out = {};
        if (encoder->EncodeFrame(&picture, &out) == 0 && out.iLayerNum > 0) ++*coded;
      }
      encoder->Uninitialize();
    }
    WelsDestroyEncoder(encoder);
  };
  int still = 0, moving = 0;
  std::thread a(run, 0, 0, &still);
  std::thread b(run, 3, 2, &moving);
  a.join();
  b.join();
  EXPECT_EQ(20, still);
  EXPECT_EQ(20, moving);
}

}  // namespace
}  // namespace wels
