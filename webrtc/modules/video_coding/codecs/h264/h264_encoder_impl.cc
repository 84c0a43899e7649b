#include "webrtc/modules/video_coding/codecs/h264/h264_encoder_impl.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <limits>
#include <mutex>

#include "webrtc/api/kiv_global_config.h"
#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/api/video/video_frame.h"
#include "webrtc/modules/rtp_rtcp/include/send_side_flags.h"
#include "webrtc/modules/rtp_rtcp/include/video_bitrate_allocation.h"
#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/modules/video_coding/codecs/h264/encoder_quality_stats.h"
#include "webrtc/modules/video_coding/codecs/h264/include/h264_codec_switches.h"
#include "webrtc/modules/video_coding/include/codec_specific_frame_info.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

constexpr int kAllLayers = 4;  // the bitrate options' whole stream
constexpr int kBaselineProfile = 66;
constexpr int kQpLimitedMin = 35;
constexpr int kQpLimitedMax = 51;
constexpr int64_t kDefaultMinKeyFrameIntervalMs = 1000;
constexpr int kCasDefaultPercent = 85;
constexpr int kMaxEntropyCodingSide = 720;  // CABAC only at this side or below

uint16_t RandomPictureId() {
  // xorshift64* seeded with the time, as good as the id needs.
  uint64_t x = static_cast<uint64_t>(rtc::TimeMicros()) | 1u;
  x ^= x >> 12;
  x ^= x << 25;
  x ^= x >> 27;
  return static_cast<uint16_t>((x * 0x2545F4914F6CDD1Dull) >> 32) & 0x7FFF;
}

int Read(const std::atomic<int>& value) { return value.load(std::memory_order_relaxed); }
bool Read(const std::atomic<bool>& value) { return value.load(std::memory_order_relaxed); }

// The screen-sharing QP range of a pre-processing profile.
void ScreenQpRange(int profile, bool scc, int* min_qp, int* max_qp) {
  *max_qp = 45;
  switch (profile) {
    case 0: *min_qp = scc ? 8 : 15; break;
    case 1: *min_qp = 18; break;
    case 2: *min_qp = 21; break;
    case 3:
    case 4: *min_qp = 24; break;
    case 5: *min_qp = 26; *max_qp = 36; break;
    default: *min_qp = 26; *max_qp = 38; break;
  }
}

VideoFrameType OutputFrameType(int codec_frame_type) {
  switch (codec_frame_type) {
    case wels::videoFrameTypeIDR: return VideoFrameType::kKey;
    case wels::videoFrameTypeI:
    case wels::videoFrameTypeP:
    case wels::videoFrameTypeSkip:
    case wels::videoFrameTypeIPMixed: return VideoFrameType::kDelta;
    default: return VideoFrameType::kEmpty;
  }
}

void TraceToLog(void*, int level, const char* message) {
  if (level <= wels::WELS_LOG_INFO && rtc::LogMessage::Loggable(rtc::LS_INFO)) {
    RTC_LOG(LS_INFO) << "[openh264 enc log] " << message;
  }
}

}  // namespace

H264EncoderImpl::H264EncoderImpl(const std::string& codec_name,
                                 const std::map<std::string, std::string>& params, Clock* clock,
                                 const CodecEncoderEntryPoints& entry_points)
    : entry_points_(entry_points),
      clock_(clock ? clock : Clock::GetRealTimeClock()),
      events_("WebRTC.Video.H264EncoderImpl.Event"),
      picture_id_(RandomPictureId()) {
  RTC_CHECK(strcasecmp(codec_name.c_str(), "H264") == 0);
  const auto mode = params.find("packetization-mode");
  if (mode != params.end() && mode->second == "1") packetization_mode_ = 0;
  memset(&saved_params_, 0, sizeof(saved_params_));
  encoded_image_.complete = true;
}

H264EncoderImpl::~H264EncoderImpl() { Release(); }

int32_t H264EncoderImpl::InitEncode(const VideoCodecSettings* settings, int32_t number_of_cores,
                                    size_t max_payload_size) {
  events_.ReportInit();
  if (!settings || settings->codec_type != kVideoCodecH264 || settings->max_framerate == 0 ||
      settings->width == 0 || settings->height == 0) {
    events_.ReportError();
    return kVideoCodecErrParameter;
  }
  const int32_t released = Release();
  if (released != kVideoCodecOk) {
    events_.ReportError();
    return released;
  }
  if (entry_points_.create(&encoder_) != 0 || !encoder_) {
    encoder_ = nullptr;
    RTC_LOG(LS_ERROR) << "Failed to create OpenH264 encoder";
    events_.ReportError();
    return kVideoCodecError;
  }
  const VideoCodecH264& h264 = settings->codec_specific.H264;
  RTC_LOG(LS_INFO) << "create openh264 encoder: w=" << settings->width
                   << ", h=" << settings->height
                   << ", numTempLayer=" << static_cast<int>(h264.numTempLayer);

  mode_ = settings->mode;
  const int pixels = settings->width * settings->height;
  stream_index_ = IsScreenSharing() ? 3 : pixels == 19200 ? 1 : pixels > 307200 ? 2 : 0;
  number_of_cores_ = number_of_cores;
  width_ = std::max<int>(settings->width, kMinCodecSide);
  height_ = std::max<int>(settings->height, kMinCodecSide);
  tl_weights_index_ = 0;
  max_frame_rate_ = static_cast<float>(settings->max_framerate);
  frame_dropping_on_ = h264.frame_dropping_on;
  key_frame_interval_ = h264.key_frame_interval;
  max_payload_size_ = max_payload_size;
  temporal_layers_ = IsScreenSharing() ? 2 : h264.numTempLayer;
  max_bps_ = settings->max_bitrate_kbps * 1000;
  target_bps_ = (settings->target_bitrate_kbps ? settings->target_bitrate_kbps
                                               : settings->start_bitrate_kbps) *
                1000;

  const H264CodecSwitches& switches = GetH264CodecSwitches();
  if (IsScreenSharing()) {
    ScreenQpRange(Read(switches.pxf_params_profile), Read(switches.openh264_scc), &min_qp_,
                  &max_qp_);
  } else {
    min_qp_ = Read(switches.wrenlo_sccopt) ? 8 : Read(switches.openh264_tlweights) == 1 ? 15 : 22;
    max_qp_ = Read(switches.wrenlo_maxqp) ? 45 : 34;
  }
  entropy_coding_ = std::max(width_, height_) <= kMaxEntropyCodingSide ? 1 : 0;

  wels::SWelsEncParamExt params;
  BuildEncoderParams(&params);
  RTC_LOG(LS_INFO) << "fMaxFrameRate: " << params.fMaxFrameRate
                   << ", uiIntraPeriod: " << params.uiIntraPeriod << ", MinQp: " << params.iMinQp
                   << ", MaxQp: " << params.iMaxQp;
  if (IsScreenSharing()) {
    params.iRCMode = wels::RC_QUALITY_MODE;
  } else {
    params.iRCMode = std::max(settings->width, settings->height) > 319 ? wels::RC_BITRATE_MODE
                                                                        : wels::RC_QUALITY_MODE;
    if (Read(switches.openh264_ltr) == 1) {
      params.bEnableLongTermReference = true;
      params.iLTRRefNum = 1;
      params.iLtrMarkPeriod = 1;
      RTC_LOG(LS_INFO) << "openh264 enable LTR!";
    }
  }
  params.bEnableSceneChangeDetect = false;
  params.bCalcPSNR = KivGlobalConfig::GetPsnrOutputMode() != 0;

  saved_params_ = params;
  if (encoder_->InitializeExt(&saved_params_) != 0) {
    RTC_LOG(LS_ERROR) << "Failed to initialize OpenH264 encoder";
    Release();
    events_.ReportError();
    return kVideoCodecError;
  }
  wels::WelsTraceCallback trace = &TraceToLog;
  encoder_->SetOption(wels::ENCODER_OPTION_TRACE_CALLBACK, &trace);
  int video_format = wels::videoFormatI420;
  encoder_->SetOption(wels::ENCODER_OPTION_DATAFORMAT, &video_format);
  wels::SProfileInfo profile = {0, kBaselineProfile};
  if (encoder_->SetOption(wels::ENCODER_OPTION_PROFILE, &profile) != 0) {
    RTC_LOG(LS_ERROR) << "Failed to Set OpenH264 profile";
  }

  encoded_image_.capacity =
      static_cast<size_t>(settings->width) * settings->height * 3 / 2;
  encoded_image_.buffer.reset(new uint8_t[encoded_image_.capacity]);
  encoded_image_.encoded_width = 0;
  encoded_image_.encoded_height = 0;
  encoded_image_.length = 0;
  encoded_image_.complete = true;
  return kVideoCodecOk;
}

void H264EncoderImpl::BuildEncoderParams(wels::SWelsEncParamExt* params) {
  encoder_->GetDefaultParams(params);
  if (mode_ == kRealtimeVideo) {
    params->iUsageType = wels::CAMERA_VIDEO_REAL_TIME;
  } else if (mode_ == kScreensharing) {
    params->iUsageType = wels::SCREEN_CONTENT_REAL_TIME;
    params->SCCOpt = true;
  }
  params->iPicWidth = width_;
  params->iPicHeight = height_;
  params->iTargetBitrate = static_cast<int>(target_bps_);
  params->iMaxBitrate = static_cast<int>(max_bps_);
  params->iTLWIdx = tl_weights_index_;
  const H264CodecSwitches& switches = GetH264CodecSwitches();
  if (Read(switches.fix_spsppsid)) params->eSpsPpsIdStrategy = wels::CONSTANT_ID;
  if (Read(switches.wrenlo_sccopt)) {
    params->SCCOpt = true;
    params->bEnableBackgroundDetection = false;
  }
  params->fMaxFrameRate = max_frame_rate_;
  params->bEnableFrameSkip = frame_dropping_on_;
  params->uiIntraPeriod = static_cast<unsigned int>(key_frame_interval_);
  params->uiMaxNalSize = 0;
  params->iMultipleThreadIdc = 1;
  wels::SSpatialLayerConfig& layer = params->sSpatialLayers[0];
  layer.iVideoWidth = width_;
  layer.iVideoHeight = height_;
  layer.fFrameRate = max_frame_rate_;
  layer.iSpatialBitrate = static_cast<int>(target_bps_);
  layer.iMaxSpatialBitrate = static_cast<int>(max_bps_);
  ApplyPxfParams(params);
  params->iTemporalLayerNum = temporal_layers_;
  RTC_LOG(LS_INFO) << "OpenH264 version is " << "1" << "." << "8";
  if (packetization_mode_ == 0) {
    layer.sSliceArgument.uiSliceMode = wels::SM_FIXEDSLCNUM_SLICE;
    layer.sSliceArgument.uiSliceNum = 1;
  } else {
    layer.sSliceArgument.uiSliceMode = wels::SM_SIZELIMITED_SLICE;
    layer.sSliceArgument.uiSliceNum = 1;
    layer.sSliceArgument.uiSliceSizeConstraint = static_cast<int>(max_payload_size_);
  }
  params->iMinQp = min_qp_;
  params->iMaxQp = max_qp_;
  if (mode_ == kRealtimeVideo && std::max(width_, height_) <= kMaxEntropyCodingSide) {
    params->iEntropyCodingModeFlag = entropy_coding_;
  }
}

void H264EncoderImpl::ApplyPxfParams(wels::SWelsEncParamExt* params) const {
  const H264CodecSwitches& switches = GetH264CodecSwitches();
  const int profile = Read(switches.pxf_params_profile);
  char text[256];
  int used = snprintf(text, sizeof(text), "g_pxf_params_profile: %d", profile);
  auto append = [&](const char* format, double value) {
    if (used < 0 || used >= static_cast<int>(sizeof(text))) return;
    used += snprintf(text + used, sizeof(text) - used, format, value);
  };
  if (Read(switches.pxf_cas_enabled)) {
    const int percent = Read(switches.pxf_cas_strength_percent);
    params->bEnableCas = true;
    params->fCasStrength = (percent ? percent : kCasDefaultPercent) / 100.0f;
    append(", cas is enabled, strength: %f", params->fCasStrength);
  }
  if (Read(switches.pxf_bide_enabled)) {
    params->bEnableBide = true;
    append(", bide is enabled", 0);
  }
  if (profile == 5 || profile == 6) {
    params->iToolPreset = 1;
    append(", preset is set to 1", 0);
    if (profile == 5) {
      params->bCloseFme = true;
      append(", close FME is enabled", 0);
    }
  }
  RTC_LOG(LS_INFO) << text;
}

int32_t H264EncoderImpl::RegisterEncodeCompleteCallback(EncodeCompleteCallback* callback) {
  callback_ = callback;
  return kVideoCodecOk;
}

int32_t H264EncoderImpl::Release() {
  if (encoder_) {
    RTC_CHECK_EQ(0, encoder_->Uninitialize());
    entry_points_.destroy(encoder_);
    encoder_ = nullptr;
  }
  encoded_image_.buffer.reset();
  encoded_image_.capacity = 0;
  encoded_image_.length = 0;
  return kVideoCodecOk;
}

int32_t H264EncoderImpl::SetChannelParameters(uint32_t, int64_t) { return kVideoCodecOk; }

int32_t H264EncoderImpl::SetRates(uint32_t, uint32_t) { return kVideoCodecError; }

int32_t H264EncoderImpl::SetRateAllocation(const VideoBitrateAllocation& allocation,
                                           uint32_t framerate) {
  if (framerate == 0 || allocation.get_sum_bps() == 0) return kVideoCodecErrParameter;
  // The codec takes rates only once it is initialised.
  if (!encoder_) {
    events_.ReportError();
    return kVideoCodecUninitialized;
  }
  target_bps_ = allocation.get_sum_bps();
  max_frame_rate_ = static_cast<float>(framerate);
  wels::SBitrateInfo bitrate = {kAllLayers, static_cast<int>(target_bps_)};
  encoder_->SetOption(wels::ENCODER_OPTION_BITRATE, &bitrate);
  RTC_LOG(LS_INFO) << "SetRateAllocation:: target_bitrate=" << target_bps_
                   << ",framerate=" << framerate;
  encoder_->SetOption(wels::ENCODER_OPTION_FRAME_RATE, &max_frame_rate_);
  return kVideoCodecOk;
}

VideoEncoder::ScalingSettings H264EncoderImpl::GetScalingSettings() const {
  ScalingSettings settings;
  settings.enabled = true;
  return settings;
}

void H264EncoderImpl::SetQpLimited() {
  RTC_LOG(LS_VERBOSE) << "openh264 SetQPLimit ";
  wels::SQpRange range = {kQpLimitedMin, kQpLimitedMax};
  encoder_->SetOption(wels::ENCODER_OPTION_MINMAX_QP, &range);
}

void H264EncoderImpl::SetQpNormal() {
  RTC_LOG(LS_VERBOSE) << "openh264 SetQPNormal ";
  wels::SQpRange range = {min_qp_, max_qp_};
  encoder_->SetOption(wels::ENCODER_OPTION_MINMAX_QP, &range);
}

void H264EncoderImpl::SetResolution() {
  RTC_LOG(LS_INFO) << "   openh264 SetResolution, oldW=" << saved_params_.iPicWidth
                   << " oldH=" << saved_params_.iPicHeight << " newW=" << width_
                   << " newH=" << height_;
  saved_params_.iPicWidth = width_;
  saved_params_.iPicHeight = height_;
  if (mode_ == kRealtimeVideo && Read(GetH264CodecSwitches().enable_cabac)) {
    entropy_coding_ = std::max(width_, height_) > kMaxEntropyCodingSide
                          ? 0
                          : (g_remb_cabac.load(std::memory_order_relaxed) ? 1 : 0);
    saved_params_.iEntropyCodingModeFlag = entropy_coding_;
  }
  encoder_->SetOption(wels::ENCODER_OPTION_SVC_ENCODE_PARAM_EXT, &saved_params_);
  wels::SBitrateInfo bitrate = {kAllLayers, static_cast<int>(target_bps_)};
  encoder_->SetOption(wels::ENCODER_OPTION_BITRATE, &bitrate);
  encoder_->SetOption(wels::ENCODER_OPTION_FRAME_RATE, &max_frame_rate_);
}

void H264EncoderImpl::ApplyLongTermFeedback(const CodecSpecificInfoH264& info, int64_t now_ms) {
  const int count = std::min(info.ltr_feedback_count, CodecSpecificInfoH264::kMaxLtrFeedback);
  for (int i = 0; i < count; ++i) {
    const uint64_t word = info.ltr_feedback[i];
    if (word < kRpsiRecoveryRequestBit) {
      wels::SWelsLtrMarkingFeedback feedback;
      feedback.uiFeedbackType = static_cast<unsigned int>(word & 0xFFFF);
      feedback.uiIDRPicId = static_cast<unsigned int>((word >> 16) & 0xFFFF);
      feedback.iLTRFrameNum = static_cast<int>((word >> 32) & 0x7FFF);
      feedback.iLayerId = 0;
      last_marking_feedback_ms_ = now_ms;
      if (feedback.iLTRFrameNum == 0) {
        feedback.uiFeedbackType = 3;  // no feedback: the IDR's answer
        RTC_LOG(LS_INFO) << "encoder received idr: " << feedback.uiIDRPicId << " feedback";
      }
      if (feedback.uiFeedbackType == wels::LTR_MARKING_SUCCESS ||
          feedback.uiFeedbackType == wels::LTR_MARKING_FAILED) {
        RTC_LOG(LS_VERBOSE) << "encoder received LTR_Marking_Feedback!, frameNum="
                            << feedback.iLTRFrameNum << ", idrNr=" << feedback.uiIDRPicId;
        encoder_->SetOption(wels::ENCODER_LTR_MARKING_FEEDBACK, &feedback);
      }
      continue;
    }
    wels::SWelsLtrRecoverRequest request;
    request.uiFeedbackType = 1;  // recovery request
    request.uiIDRPicId = static_cast<unsigned int>((word >> 16) & 0xFFFF);
    // The codec reads the PPS id only when it checks PPS ids; a defined 0.
    request.iPPSId = 0;
    request.iLastCorrectFrameNum = static_cast<int16_t>(word & 0xFFFF);
    request.iCurrentFrameNum = static_cast<int>((word >> 32) & 0x7FFF);
    request.iLayerId = 0;
    RTC_LOG(LS_VERBOSE) << "ltr request received: rpsi_nat_str=" << word
                        << ", lastCorFn=" << request.iLastCorrectFrameNum
                        << ", IDRNr=" << request.uiIDRPicId
                        << ", curFn=" << request.iCurrentFrameNum;
    const bool recent_marking =
        last_marking_feedback_ms_ != -1 && now_ms - last_marking_feedback_ms_ < 5000;
    request.bIdrAllowed = now_ms - last_keyframe_time_ms_ > (recent_marking ? 3000 : 1000);
    RTC_LOG(LS_VERBOSE) << "encoder receive LTR_RECOVERY_REQUEST!";
    encoder_->SetOption(wels::ENCODER_LTR_RECOVERY_REQUEST, &request);
  }
}

int32_t H264EncoderImpl::Encode(const VideoFrame& frame,
                                const CodecSpecificFrameInfo* codec_specific_info,
                                const std::vector<VideoFrameType>* frame_types) {
  if (!encoder_) {
    events_.ReportError();
    return kVideoCodecUninitialized;
  }
  if (!callback_) {
    RTC_LOG(LS_WARNING) << "InitEncode() has been called, but a callback function "
                        << "has not been set with RegisterEncodeCompleteCallback()";
    events_.ReportError();
    return kVideoCodecUninitialized;
  }
  const H264CodecSwitches& switches = GetH264CodecSwitches();
  const bool ltr_on = Read(switches.openh264_ltr) == 1;
  if (!ltr_on && saved_params_.bEnableLongTermReference) {
    wels::SLTRConfig ltr = {false, 0};
    encoder_->SetOption(wels::ENCODER_OPTION_LTR, &ltr);
    saved_params_.bEnableLongTermReference = false;
    RTC_LOG(LS_INFO) << "openh264 disables the LTR !, this=" << encoder_;
  }
  const int64_t now_ms = clock_->TimeInMilliseconds();
  // A request without frame information (the sender's own key-frame
  // request) carries no feedback.
  if (ltr_on && codec_specific_info && codec_specific_info->h264.has_ltr_feedback) {
    ApplyLongTermFeedback(codec_specific_info->h264, now_ms);
  }

  if (frame_types && !frame_types->empty()) {
    if ((*frame_types)[0] == VideoFrameType::kEmpty) return kVideoCodecOk;
    if ((*frame_types)[0] == VideoFrameType::kKey) pending_key_frame_ = true;
  }
  bool qp_limited = false;
  if (pending_key_frame_) {
    const bool optimise = KivGlobalConfig::i_op_enable_.load(std::memory_order_relaxed);
    const int64_t min_interval_ms =
        optimise ? KivGlobalConfig::i_op_min_i_interval.load(std::memory_order_relaxed)
                 : kDefaultMinKeyFrameIntervalMs;
    RTC_LOG(LS_VERBOSE) << "now_ms - last_keyframe_time_ms_=" << now_ms - last_keyframe_time_ms_;
    // A request inside the minimum interval stays pending until the
    // interval has passed: dropping it would lose the key frame.
    if (now_ms - last_keyframe_time_ms_ > min_interval_ms) {
      pending_key_frame_ = false;
      encoder_->ForceIntraFrame(true, -1);
      RTC_LOG(LS_VERBOSE) << "encoder force_key_frame";
      const int64_t qp_limit_interval_ms =
          KivGlobalConfig::i_op_min_qplimit_interval_.load(std::memory_order_relaxed);
      if (optimise && last_keyframe_time_ms_ != -1 &&
          now_ms < last_keyframe_time_ms_ + qp_limit_interval_ms) {
        RTC_LOG(LS_INFO) << "set QP limit:" << now_ms
                         << " i_op_min_qplimit_interval_:" << qp_limit_interval_ms
                         << " last_key_frame:" << last_keyframe_time_ms_ << " now:" << now_ms;
        SetQpLimited();
        qp_limited = true;
      }
    }
  }

  const int tl_weights = g_remb_tlweights.load(std::memory_order_relaxed) ? 1 : 0;
  if (tl_weights != tl_weights_index_) {
    int index = tl_weights;
    encoder_->SetOption(wels::ENCODER_OPTION_TL_WEIGHTS, &index);
    tl_weights_index_ = tl_weights;
    saved_params_.iTLWIdx = tl_weights;
    RTC_LOG(LS_INFO) << "openh264 set TLWeights=" << tl_weights;
  }

  // A pushed access unit has no picture; it goes to the external encoder
  // proxy, never here.
  rtc::scoped_refptr<VideoFrameBuffer> buffer = frame.video_frame_buffer();
  rtc::scoped_refptr<VideoFrameBuffer> i420 = buffer ? buffer->ToI420() : nullptr;
  if (!i420) {
    RTC_LOG(LS_ERROR) << (buffer ? "Frame conversion to I420 failed, dropping frame."
                                 : "Frame without picture buffer, dropping frame.");
    if (qp_limited) SetQpNormal();
    events_.ReportError();
    return kVideoCodecErrParameter;
  }
  if (i420->width() != width_ || i420->height() != height_) {
    width_ = i420->width();
    height_ = i420->height();
    SetResolution();
  }

  wels::SWelsSourcePicture picture;
  memset(&picture, 0, sizeof(picture));
  picture.iColorFormat = wels::videoFormatI420;
  picture.iPicWidth = i420->width();
  picture.iPicHeight = i420->height();
  picture.iStride[0] = i420->StrideY();
  picture.iStride[1] = i420->StrideU();
  picture.iStride[2] = i420->StrideV();
  picture.pData[0] = const_cast<uint8_t*>(i420->DataY());
  picture.pData[1] = const_cast<uint8_t*>(i420->DataU());
  picture.pData[2] = const_cast<uint8_t*>(i420->DataV());
  picture.uiTimeStamp = frame.ntp_time_ms();
  wels::SWelsFrameBsInfo info;
  memset(&info, 0, sizeof(info));
  const int result = encoder_->EncodeFrame(&picture, &info);
  if (qp_limited) {
    RTC_LOG(LS_VERBOSE) << "set QP Normal now:" << now_ms;
    SetQpNormal();
  }
  if (result != 0) {
    RTC_LOG(LS_ERROR) << "OpenH264 frame encoding failed, EncodeFrame returned " << result << ".";
    events_.ReportError();
    return kVideoCodecError;
  }

  const bool statistics = KivGlobalConfig::GetPsnrOutputMode() != 0 && stream_index_ == 0;
  EncoderQualityStats::Sample sample = EncoderQualityStats::SampleOf(info);
  if (statistics) EncoderQualityStats::Get().AddFrame(sample);
  if (info.eFrameType == wels::videoFrameTypeIDR || info.eFrameType == wels::videoFrameTypeI) {
    RTC_LOG(LS_INFO) << "OpenH264 frame encoding I frame !";
    if (statistics) EncoderQualityStats::Get().AddIFrame(sample);
  }

  encoded_image_.encoded_width = static_cast<uint32_t>(i420->width());
  encoded_image_.encoded_height = static_cast<uint32_t>(i420->height());
  encoded_image_.timestamp = frame.timestamp();
  encoded_image_.ntp_time_ms = frame.ntp_time_ms();
  encoded_image_.capture_time_ms = frame.render_time_ms();
  encoded_image_.rotation = frame.rotation();
  encoded_image_.content_type = IsScreenSharing() ? 1 : 0;
  encoded_image_.is_timing_frame = false;
  encoded_image_.frame_type = OutputFrameType(info.eFrameType);
  AssembleOutput(info, I420DataSize(i420->width(), i420->height()));

  if (encoded_image_.length == 0) {
    if (info.eFrameType == wels::videoFrameTypeSkip) {
      RTC_LOG(LS_INFO) << "codec skip a frame if bitrate is not enough!";
      return kVideoCodecNoOutput;
    }
    return kVideoCodecOk;
  }

  parser_.ParseBitstream(encoded_image_.buffer.get(), encoded_image_.length);
  int qp = -1;
  encoded_image_.qp = parser_.GetLastSliceQp(&qp) ? qp : -1;

  CodecSpecificFrameInfo output;
  output.codec_type = kVideoCodecH264;
  output.h264.packetization_mode = packetization_mode_;
  output.h264.tid = temporal_layers_ == 1 ? 3 : info.sLayerInfo[0].uiTemporalId;
  output.h264.rpicdelta = 0;
  if (encoded_image_.frame_type == VideoFrameType::kDelta) {
    const wels::SLayerBsInfo& layer = info.sLayerInfo[info.iLayerNum - 1];
    const int delta = (layer.iPoc - layer.iRefPoc) / 2;
    RTC_LOG(LS_VERBOSE) << "stream_index=" << static_cast<int>(stream_index_)
                        << " idrid=" << layer.iIdrPicId << " poc=" << layer.iPoc;
    if (delta >= 5) {
      RTC_LOG(LS_INFO) << "stream_index=" << static_cast<int>(stream_index_)
                       << " ref_pic_id_delta=" << delta;
      if (statistics) EncoderQualityStats::Get().AddLtrRecoveryFrame(sample);
    } else if (delta > 0) {
      // A negative delta (no reference reported) stays 0.
      output.h264.rpicdelta = static_cast<uint8_t>(delta);
    }
  }
  if (statistics) EncoderQualityStats::Get().MaybeLog(now_ms);
  picture_id_ = (picture_id_ + 1) & 0x7FFF;
  output.h264.picture_id = picture_id_;

  if (encoded_image_.frame_type == VideoFrameType::kKey) {
    if (first_frame_encoded_) {
      last_keyframe_time_ms_ = now_ms;
    } else {
      first_frame_encoded_ = true;
    }
  }
  if (last_keyframe_time_ms_ != -1 && first_key_response_pending_) {
    RTC_LOG(LS_INFO) << "first_key_request_res_time " << now_ms;
    first_key_response_pending_ = false;
  }
  callback_->Encoded(encoded_image_, &output, &fragmentation_);
  return kVideoCodecOk;
}

void H264EncoderImpl::AssembleOutput(const wels::SWelsFrameBsInfo& info, size_t input_size) {
  size_t required = 0;
  int fragments = 0;
  for (int layer = 0; layer < info.iLayerNum; ++layer) {
    const wels::SLayerBsInfo& bs = info.sLayerInfo[layer];
    for (int nal = 0; nal < bs.iNalCount; ++nal) {
      const int length = bs.pNalLengthInByte[nal];
      RTC_CHECK_GE(length, 0);
      RTC_CHECK_LE(required, std::numeric_limits<size_t>::max() - static_cast<size_t>(length));
      required += static_cast<size_t>(length);
      ++fragments;
    }
  }
  if (encoded_image_.capacity < required) {
    size_t capacity = input_size;
    if (capacity < required) {
      capacity = required;
      RTC_LOG(LS_WARNING) << "Encoding produced more bytes than the original image "
                          << "data! Original bytes: " << input_size
                          << ", encoded bytes: " << required << ".";
    }
    encoded_image_.buffer.reset(new uint8_t[capacity]);
    encoded_image_.capacity = capacity;
  }
  if (static_cast<size_t>(fragments) > fragment_capacity_) {
    // The header grows from its count: give it the arrays' real size.
    fragmentation_.fragmentation_count = static_cast<uint16_t>(fragment_capacity_);
    fragmentation_.VerifyAndAllocateFragmentationHeader(static_cast<size_t>(fragments));
    fragment_capacity_ = static_cast<size_t>(fragments);
  }
  fragmentation_.fragmentation_count = static_cast<uint16_t>(fragments);
  size_t length = 0;
  int fragment = 0;
  for (int layer = 0; layer < info.iLayerNum; ++layer) {
    const wels::SLayerBsInfo& bs = info.sLayerInfo[layer];
    size_t layer_length = 0;
    for (int nal = 0; nal < bs.iNalCount; ++nal, ++fragment) {
      const size_t nal_length = static_cast<size_t>(bs.pNalLengthInByte[nal]);
      // Every NAL unit starts with a 4-byte start code, which stays.
      fragmentation_.fragmentation_offset[fragment] = length + layer_length + 4;
      fragmentation_.fragmentation_length[fragment] = nal_length >= 4 ? nal_length - 4 : 0;
      layer_length += nal_length;
    }
    if (layer_length) memcpy(encoded_image_.buffer.get() + length, bs.pBsBuf, layer_length);
    length += layer_length;
  }
  encoded_image_.length = length;
}

}  // namespace webrtc
