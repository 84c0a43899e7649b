#include "webrtc/modules/video_coding/test/scripted_codec_cores.h"

#include <string.h>

#include "webrtc/common_video/h264/h264_common.h"

namespace webrtc {

ScriptedDecoderCore* ScriptedDecoderCore::next = nullptr;
int ScriptedDecoderCore::destroyed = 0;

long ScriptedDecoderCore::Create(wels::ISVCDecoder** out) {
  *out = next;
  return next ? 0 : 1;
}

void ScriptedDecoderCore::Destroy(wels::ISVCDecoder*) { ++destroyed; }

long ScriptedDecoderCore::Initialize(const wels::SDecodingParam* param) {
  initialized_with.push_back(*param);
  return initialize_result;
}

wels::DECODING_STATE ScriptedDecoderCore::DecodeFrameNoDelay(const unsigned char* src, int length,
                                                             unsigned char** planes,
                                                             wels::SWelsDecBufferInfo* info) {
  decoded_units.emplace_back(src, src + length);
  current_ = Step();
  if (!script.empty()) {
    current_ = script.front();
    script.pop_front();
  }
  info->iPoc = current_.poc;
  if (current_.width > 0 && current_.height > 0) {
    const int chroma_stride = (current_.width + 1) / 2 + 8;
    const int luma_stride = current_.width + 16;
    planes_[0].assign(static_cast<size_t>(luma_stride) * current_.height, current_.fill);
    for (int plane = 1; plane < 3; ++plane) {
      planes_[plane].assign(static_cast<size_t>(chroma_stride) * ((current_.height + 1) / 2),
                            static_cast<uint8_t>(current_.fill + plane));
    }
    for (int plane = 0; plane < 3; ++plane) planes[plane] = planes_[plane].data();
    info->iBufferStatus = 1;
    info->iWidth = current_.width;
    info->iHeight = current_.height;
    info->iStride[0] = luma_stride;
    info->iStride[1] = chroma_stride;
  }
  return current_.state;
}

long ScriptedDecoderCore::GetOption(wels::EWelsDecoderOption id, void* value) {
  int* out = static_cast<int*>(value);
  switch (id) {
    case wels::DECODER_OPTION_FRAME_NUM: *out = current_.frame_num; return 0;
    case wels::DECODER_OPTION_IDR_PIC_ID: *out = current_.idr_pic_id; return 0;
    case wels::DECODER_OPTION_LTR_MARKING_FLAG: *out = current_.ltr_marked ? 1 : 0; return 0;
    case wels::DECODER_OPTION_LTR_MARKED_FRAME_NUM: *out = current_.ltr_frame_num; return 0;
    default: return 1;
  }
}

ScriptedEncoderCore* ScriptedEncoderCore::next = nullptr;
int ScriptedEncoderCore::destroyed = 0;

ScriptedEncoderCore::Step ScriptedEncoderCore::ReplayStep(
    const std::vector<uint8_t>& access_unit) {
  Step step;
  step.layers.resize(1);
  for (const H264NaluIndex& index : H264FindNaluIndices(access_unit.data(), access_unit.size())) {
    std::vector<uint8_t> nal = {0, 0, 0, 1};
    nal.insert(nal.end(), access_unit.begin() + index.payload_start_offset,
               access_unit.begin() + index.payload_start_offset + index.payload_size);
    if ((nal[4] & 0x1F) == 5) step.frame_type = wels::videoFrameTypeIDR;
    step.layers[0].push_back(nal);
  }
  return step;
}

int ScriptedEncoderCore::Create(wels::ISVCEncoder** out) {
  *out = next;
  return next ? 0 : 1;
}

void ScriptedEncoderCore::Destroy(wels::ISVCEncoder*) { ++destroyed; }

int ScriptedEncoderCore::InitializeExt(const wels::SWelsEncParamExt* param) {
  initialized_with.push_back(*param);
  return initialize_result;
}

int ScriptedEncoderCore::GetDefaultParams(wels::SWelsEncParamExt* param) {
  memset(param, 0, sizeof(*param));
  param->fMaxFrameRate = 60;
  param->iTemporalLayerNum = 1;
  param->iSpatialLayerNum = 1;
  param->bEnableFrameSkip = true;
  param->iMaxQp = 51;
  param->iToolPreset = -1;
  param->fCasStrength = 0.85f;
  param->bEnableBackgroundDetection = true;
  param->bEnableSceneChangeDetect = true;
  return 0;
}

int ScriptedEncoderCore::EncodeFrame(const wels::SWelsSourcePicture* picture,
                                     wels::SWelsFrameBsInfo* out) {
  pictures.push_back(*picture);
  current_ = default_step;
  if (!script.empty()) {
    current_ = script.front();
    script.pop_front();
  }
  if (current_.result != 0) return current_.result;
  out->eFrameType = current_.frame_type;
  out->iLayerNum = static_cast<int>(current_.layers.size());
  layer_bytes_.assign(current_.layers.size(), {});
  nal_lengths_.assign(current_.layers.size(), {});
  int total = 0;
  for (size_t layer = 0; layer < current_.layers.size(); ++layer) {
    for (const std::vector<uint8_t>& nal : current_.layers[layer]) {
      layer_bytes_[layer].insert(layer_bytes_[layer].end(), nal.begin(), nal.end());
      nal_lengths_[layer].push_back(static_cast<int>(nal.size()));
      total += static_cast<int>(nal.size());
    }
    wels::SLayerBsInfo& bs = out->sLayerInfo[layer];
    bs.uiTemporalId = static_cast<unsigned char>(current_.temporal_id);
    bs.uiLayerType = 1;
    bs.eFrameType = current_.frame_type;
    bs.iNalCount = static_cast<int>(nal_lengths_[layer].size());
    bs.pNalLengthInByte = nal_lengths_[layer].data();
    bs.pBsBuf = layer_bytes_[layer].data();
    bs.iPoc = current_.poc;
    bs.iRefPoc = current_.ref_poc;
  }
  out->iFrameSizeInBytes = total;
  out->uiTimeStamp = picture->uiTimeStamp;
  return 0;
}

int ScriptedEncoderCore::ForceIntraFrame(bool, int layer) {
  forced_intra_layers.push_back(layer);
  return 0;
}

int ScriptedEncoderCore::SetOption(wels::EWelsEncoderOption id, void* value) {
  size_t size = sizeof(int);
  switch (id) {
    case wels::ENCODER_OPTION_SVC_ENCODE_PARAM_EXT: size = sizeof(wels::SWelsEncParamExt); break;
    case wels::ENCODER_OPTION_FRAME_RATE: size = sizeof(float); break;
    case wels::ENCODER_OPTION_BITRATE: size = sizeof(wels::SBitrateInfo); break;
    case wels::ENCODER_OPTION_MINMAX_QP: size = sizeof(wels::SQpRange); break;
    case wels::ENCODER_OPTION_PROFILE: size = sizeof(wels::SProfileInfo); break;
    case wels::ENCODER_LTR_RECOVERY_REQUEST: size = sizeof(wels::SWelsLtrRecoverRequest); break;
    case wels::ENCODER_LTR_MARKING_FEEDBACK: size = sizeof(wels::SWelsLtrMarkingFeedback); break;
    case wels::ENCODER_OPTION_LTR: size = sizeof(wels::SLTRConfig); break;
    case wels::ENCODER_OPTION_TRACE_CALLBACK: size = sizeof(wels::WelsTraceCallback); break;
    default: break;
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(value);
  options.push_back({id, std::vector<uint8_t>(bytes, bytes + size)});
  return id == wels::ENCODER_OPTION_PROFILE ? profile_result : 0;
}

std::vector<std::vector<uint8_t>> ScriptedEncoderCore::OptionValues(
    wels::EWelsEncoderOption id) const {
  std::vector<std::vector<uint8_t>> values;
  for (const Option& option : options) {
    if (option.id == id) values.push_back(option.value);
  }
  return values;
}

std::vector<wels::EWelsEncoderOption> ScriptedEncoderCore::OptionIds() const {
  std::vector<wels::EWelsEncoderOption> ids;
  for (const Option& option : options) ids.push_back(option.id);
  return ids;
}

}  // namespace webrtc
