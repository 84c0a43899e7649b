#ifndef WEBRTC_MODULES_VIDEO_CODING_TEST_FAKE_VIDEO_CODECS_H_
#define WEBRTC_MODULES_VIDEO_CODING_TEST_FAKE_VIDEO_CODECS_H_

#include <stdint.h>
#include <string.h>

#include <optional>
#include <vector>

#include "webrtc/api/video/video_frame.h"
#include "webrtc/modules/rtp_rtcp/include/video_bitrate_allocation.h"
#include "webrtc/modules/video_coding/include/video_decoder.h"
#include "webrtc/modules/video_coding/include/video_encoder.h"

namespace webrtc {

// An encoded picture of `width` x `height` carrying `frame`'s times and a
// copy of `size` bytes of `data`, complete: what a scripted encoder hands on.
inline EncodedVideoImage EncodedImageOf(const VideoFrame& frame, const uint8_t* data, size_t size,
                                        int width, int height) {
  EncodedVideoImage image;
  image.encoded_width = static_cast<uint32_t>(width);
  image.encoded_height = static_cast<uint32_t>(height);
  image.timestamp = frame.timestamp();
  image.ntp_time_ms = frame.ntp_time_ms();
  image.capture_time_ms = frame.render_time_ms();
  image.complete = true;
  image.buffer.reset(new uint8_t[size]);
  memcpy(image.buffer.get(), data, size);
  image.length = image.capacity = size;
  return image;
}

// What a fake codec counts; tests read it after the codec is gone.
struct FakeCodecCounts {
  int inits = 0;
  int calls = 0;  // Encode or Decode
  int releases = 0;
  int deletions = 0;
};

// A decoder that counts its calls and answers `result` to Decode; tests
// override what they script.
class FakeVideoDecoder : public VideoDecoder {
 public:
  explicit FakeVideoDecoder(FakeCodecCounts* counts) : counts_(counts) {}
  ~FakeVideoDecoder() override { ++counts_->deletions; }

  int32_t InitDecode(const VideoCodecSettings*, int32_t) override {
    ++counts_->inits;
    return init_result;
  }
  int32_t Decode(const EncodedVideoImage&, bool, const RTPFragmentationHeader*,
                 const CodecSpecificFrameInfo*, int64_t) override {
    ++counts_->calls;
    return decode_result;
  }
  int32_t RegisterDecodeCompleteCallback(DecodeCompleteCallback* callback) override {
    this->callback = callback;
    return 0;
  }
  int32_t Release() override {
    ++counts_->releases;
    return 0;
  }
  bool PrefersLateDecoding() const override { return true; }
  const char* ImplementationName() const override { return "fake"; }
  uint32_t GetIdrNr() override { return idr_nr; }
  int32_t GetFrameNum() override { return frame_num; }
  uint64_t GetRpsiNatStr() override { return rpsi_nat_str; }
  bool NeedtoSendRpsi() override { return need_to_send_rpsi; }

  int32_t init_result = 0;
  int32_t decode_result = 0;
  DecodeCompleteCallback* callback = nullptr;
  uint32_t idr_nr = 0;
  int32_t frame_num = 0;
  uint64_t rpsi_nat_str = 0;
  bool need_to_send_rpsi = false;

 private:
  FakeCodecCounts* const counts_;
};

// An encoder that counts its calls, keeps the frame types it was asked
// for and answers `result` to Encode.
class FakeVideoEncoder : public VideoEncoder {
 public:
  explicit FakeVideoEncoder(FakeCodecCounts* counts) : counts_(counts) {}
  ~FakeVideoEncoder() override { ++counts_->deletions; }

  int32_t InitEncode(const VideoCodecSettings*, int32_t, size_t) override {
    ++counts_->inits;
    return init_result;
  }
  int32_t RegisterEncodeCompleteCallback(EncodeCompleteCallback* callback) override {
    this->callback = callback;
    return 0;
  }
  int32_t Release() override {
    ++counts_->releases;
    return 0;
  }
  int32_t Encode(const VideoFrame&, const CodecSpecificFrameInfo*,
                 const std::vector<VideoFrameType>* frame_types) override {
    ++counts_->calls;
    last_frame_types = frame_types ? *frame_types : std::vector<VideoFrameType>();
    return encode_result;
  }
  int32_t SetChannelParameters(uint32_t, int64_t) override {
    ++channel_parameter_calls;
    return 0;
  }
  int32_t SetRates(uint32_t, uint32_t) override { return -1; }
  int32_t SetPeriodicKeyFrames(bool enable) override {
    periodic_key_frames.push_back(enable);
    return 0;
  }
  int32_t SetRateAllocation(const VideoBitrateAllocation& allocation,
                            uint32_t framerate) override {
    rate_sums.push_back(allocation.get_sum_bps());
    rate_framerates.push_back(framerate);
    return 0;
  }
  ScalingSettings GetScalingSettings() const override { return {}; }
  bool SupportsNativeHandle() const override { return false; }
  const char* ImplementationName() const override { return "fake"; }

  int32_t init_result = 0;
  int32_t encode_result = 0;
  EncodeCompleteCallback* callback = nullptr;
  std::vector<VideoFrameType> last_frame_types;
  int channel_parameter_calls = 0;
  std::vector<uint32_t> rate_sums;
  std::vector<uint32_t> rate_framerates;
  std::vector<bool> periodic_key_frames;

 private:
  FakeCodecCounts* const counts_;
};

// A complete image holding `bytes`.
inline EncodedVideoImage MakeEncodedImage(const std::vector<uint8_t>& bytes, uint32_t timestamp) {
  EncodedVideoImage image;
  image.capacity = bytes.size();
  image.length = bytes.size();
  image.buffer.reset(new uint8_t[bytes.size() ? bytes.size() : 1]);
  if (!bytes.empty()) memcpy(image.buffer.get(), bytes.data(), bytes.size());
  image.timestamp = timestamp;
  image.complete = true;
  return image;
}

// Keeps every frame a decoder hands on, with its QP.
class RecordingDecodeCallback : public DecodeCompleteCallback {
 public:
  struct Decoded {
    VideoFrame frame;
    std::optional<uint8_t> qp;
  };

  int32_t Decoded(VideoFrame& frame) override {
    frames.push_back({frame, std::nullopt});
    return 0;
  }
  int32_t Decoded(VideoFrame& frame, int64_t) override { return Decoded(frame); }
  void Decoded(VideoFrame& frame, std::optional<int32_t>, std::optional<uint8_t> qp) override {
    frames.push_back({frame, qp});
  }
  int32_t OnDecodedReferenceFrame(uint64_t) override { return 0; }
  int32_t OnDecodedPictureId(uint64_t) override { return 0; }

  std::vector<struct Decoded> frames;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_TEST_FAKE_VIDEO_CODECS_H_
