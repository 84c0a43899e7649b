#ifndef WEBRTC_MODULES_VIDEO_CODING_TEST_SCRIPTED_CODEC_CORES_H_
#define WEBRTC_MODULES_VIDEO_CODING_TEST_SCRIPTED_CODEC_CORES_H_

#include <stdint.h>
#include <string.h>

#include <deque>
#include <map>
#include <vector>

#include "codec/api/codec_api.h"

namespace webrtc {

// A codec decoder that plays a script instead of decoding: each decode
// call takes the next step (state, picture, option values) and records
// the bytes it was given. The wrappers reach it through entry points that
// hand out ScriptedDecoderCore::next and count destructions.
class ScriptedDecoderCore : public wels::ISVCDecoder {
 public:
  struct Step {
    wels::DECODING_STATE state = wels::DecodeStatusSuccess;
    // A picture of this size (planes filled with `fill` + plane index)
    // when both are positive; else no picture.
    int width = 0;
    int height = 0;
    uint8_t fill = 0;
    int poc = 0;
    int frame_num = 0;
    int idr_pic_id = 0;
    bool ltr_marked = false;
    int ltr_frame_num = 0;
  };

  // The entry points' view: the core the next create hands out (null:
  // creation fails) and how many cores were destroyed.
  static ScriptedDecoderCore* next;
  static int destroyed;
  static long Create(wels::ISVCDecoder** out);
  static void Destroy(wels::ISVCDecoder* decoder);

  long Initialize(const wels::SDecodingParam* param) override;
  long Uninitialize() override { return 0; }
  wels::DECODING_STATE DecodeFrame(const unsigned char*, int, unsigned char**, int*, int&,
                                   int&) override {
    return wels::DecodeStatusInvalidArgument;
  }
  wels::DECODING_STATE DecodeFrameNoDelay(const unsigned char* src, int length,
                                          unsigned char** planes,
                                          wels::SWelsDecBufferInfo* info) override;
  wels::DECODING_STATE DecodeFrame2(const unsigned char*, int, unsigned char**,
                                    wels::SWelsDecBufferInfo*) override {
    return wels::DecodeStatusInvalidArgument;
  }
  wels::DECODING_STATE DecodeParser(const unsigned char*, int, wels::SParserBsInfo*) override {
    return wels::DecodeStatusInvalidArgument;
  }
  wels::DECODING_STATE DecodeFrameEx(const unsigned char*, int, unsigned char*, int, int&, int&,
                                     int&, int&) override {
    return wels::DecodeStatusSuccess;
  }
  long SetOption(wels::EWelsDecoderOption, void*) override { return 0; }
  long GetOption(wels::EWelsDecoderOption id, void* value) override;

  long initialize_result = 0;
  std::vector<wels::SDecodingParam> initialized_with;
  std::deque<Step> script;
  std::vector<std::vector<uint8_t>> decoded_units;

 private:
  Step current_;
  std::vector<uint8_t> planes_[3];
};

// A codec encoder that records what it is told and replays access units
// instead of coding: each EncodeFrame takes the next step's NAL units
// (4-byte start codes included) and frame type.
class ScriptedEncoderCore : public wels::ISVCEncoder {
 public:
  struct Step {
    int result = 0;
    int frame_type = wels::videoFrameTypeP;
    // One inner list per layer; each NAL unit starts with 00 00 00 01.
    std::vector<std::vector<std::vector<uint8_t>>> layers;
    int poc = 0;
    int ref_poc = -1;
    int temporal_id = 0;
  };
  struct Option {
    wels::EWelsEncoderOption id;
    std::vector<uint8_t> value;  // the bytes the pointer showed
  };

  // A step that replays `access_unit` (Annex B): its NAL units behind
  // 4-byte start codes in one layer, an IDR frame when it holds an IDR slice.
  static Step ReplayStep(const std::vector<uint8_t>& access_unit);

  static ScriptedEncoderCore* next;
  static int destroyed;
  static int Create(wels::ISVCEncoder** out);
  static void Destroy(wels::ISVCEncoder* encoder);

  int Initialize(const wels::SWelsEncParamBase*) override { return 0; }
  int InitializeExt(const wels::SWelsEncParamExt* param) override;
  int GetDefaultParams(wels::SWelsEncParamExt* param) override;
  int Uninitialize() override {
    ++uninitialized;
    return 0;
  }
  int EncodeFrame(const wels::SWelsSourcePicture* picture, wels::SWelsFrameBsInfo* out) override;
  int EncodeParameterSets(wels::SWelsFrameBsInfo*) override { return 0; }
  int ForceIntraFrame(bool idr, int layer) override;
  int SetOption(wels::EWelsEncoderOption id, void* value) override;
  int GetOption(wels::EWelsEncoderOption, void*) override { return 0; }

  // The options set with `id`, in order.
  std::vector<std::vector<uint8_t>> OptionValues(wels::EWelsEncoderOption id) const;
  template <typename T>
  T LastOption(wels::EWelsEncoderOption id) const;
  std::vector<wels::EWelsEncoderOption> OptionIds() const;

  int initialize_result = 0;
  int profile_result = 0;
  std::vector<wels::SWelsEncParamExt> initialized_with;
  std::vector<Option> options;
  std::vector<int> forced_intra_layers;
  std::vector<wels::SWelsSourcePicture> pictures;
  std::deque<Step> script;
  // What a frame past the end of the script codes.
  Step default_step;
  int uninitialized = 0;

 private:
  Step current_;
  std::vector<std::vector<uint8_t>> layer_bytes_;
  std::vector<std::vector<int>> nal_lengths_;
};

template <typename T>
T ScriptedEncoderCore::LastOption(wels::EWelsEncoderOption id) const {
  T value{};
  const std::vector<std::vector<uint8_t>> all = OptionValues(id);
  if (!all.empty() && all.back().size() == sizeof(T)) memcpy(&value, all.back().data(), sizeof(T));
  return value;
}

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_TEST_SCRIPTED_CODEC_CORES_H_
