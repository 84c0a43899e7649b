#include "webrtc/modules/video_coding/utility/vp8_header_parser.h"

#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace vp8 {

namespace {

constexpr size_t kFrameTagSize = 3;
// A key frame's tag is followed by the start code and the two dimensions.
constexpr size_t kKeyFrameHeaderSize = 10;
constexpr int kNumMbSegments = 4;
constexpr int kNumRefLfDeltas = 4;
constexpr int kNumModeLfDeltas = 4;
constexpr int kNumSegmentTreeProbs = 3;

// The boolean entropy decoder over the first partition. Bytes past the
// partition read as zero; needing more than one of them means the header
// ran past its end.
class BoolDecoder {
 public:
  BoolDecoder(const uint8_t* data, size_t size) : data_(data), size_(size) {
    value_ = (NextByte() << 8) | NextByte();
  }

  bool RanPastEnd() const { return next_ > size_ + 1; }

  int Bool(int probability) {
    const uint32_t split = 1 + (((range_ - 1) * probability) >> 8);
    const uint32_t big_split = split << 8;
    int bit;
    if (value_ >= big_split) {
      bit = 1;
      range_ -= split;
      value_ -= big_split;
    } else {
      bit = 0;
      range_ = split;
    }
    while (range_ < 128) {
      value_ <<= 1;
      range_ <<= 1;
      if (++bit_count_ == 8) {
        bit_count_ = 0;
        value_ |= NextByte();
      }
    }
    return bit;
  }

  // An unsigned literal of `bits` bits, most significant first.
  int Literal(int bits) {
    int value = 0;
    while (bits-- > 0) value = (value << 1) | Bool(128);
    return value;
  }
  // A flag, then when set a magnitude of `bits` bits and a sign.
  void SkipOptionalSigned(int bits) {
    if (Literal(1)) Literal(bits + 1);
  }

 private:
  uint32_t NextByte() {
    const size_t index = next_++;
    return index < size_ ? data_[index] : 0;
  }

  const uint8_t* const data_;
  const size_t size_;
  size_t next_ = 0;
  uint32_t value_ = 0;
  uint32_t range_ = 255;
  int bit_count_ = 0;
};

void SkipSegmentation(BoolDecoder* decoder) {
  const int update_mb_segmentation_map = decoder->Literal(1);
  const int update_segment_feature_data = decoder->Literal(1);
  if (update_segment_feature_data) {
    decoder->Literal(1);  // segment_feature_mode.
    for (int i = 0; i < kNumMbSegments; ++i) decoder->SkipOptionalSigned(7);  // Quantiser.
    for (int i = 0; i < kNumMbSegments; ++i) decoder->SkipOptionalSigned(6);  // Loop filter.
  }
  if (update_mb_segmentation_map) {
    for (int i = 0; i < kNumSegmentTreeProbs; ++i) {
      if (decoder->Literal(1)) decoder->Literal(8);
    }
  }
}

void SkipLoopFilterAdjustments(BoolDecoder* decoder) {
  if (!decoder->Literal(1)) return;  // loop_filter_adj_enable.
  if (!decoder->Literal(1)) return;  // mode_ref_lf_delta_update.
  for (int i = 0; i < kNumRefLfDeltas; ++i) decoder->SkipOptionalSigned(6);
  for (int i = 0; i < kNumModeLfDeltas; ++i) decoder->SkipOptionalSigned(6);
}

}  // namespace

bool GetQp(const uint8_t* buf, size_t length, int* qp) {
  if (length < kFrameTagSize) {
    RTC_LOG(LS_WARNING) << "Failed to get QP, invalid length.";
    return false;
  }
  const uint32_t tag = buf[0] | (buf[1] << 8) | (static_cast<uint32_t>(buf[2]) << 16);
  const bool key_frame = (tag & 1) == 0;
  const size_t partition_size = tag >> 5;
  const size_t header_size = key_frame ? kKeyFrameHeaderSize : kFrameTagSize;
  if (header_size + partition_size > length) {
    RTC_LOG(LS_WARNING) << "Failed to get QP, invalid length: " << length;
    return false;
  }
  BoolDecoder decoder(buf + header_size, partition_size);
  if (key_frame) decoder.Literal(2);  // color_space and clamping_type.
  if (decoder.Literal(1)) SkipSegmentation(&decoder);
  decoder.Literal(1);  // filter_type.
  decoder.Literal(6);  // loop_filter_level.
  decoder.Literal(3);  // sharpness_level.
  SkipLoopFilterAdjustments(&decoder);
  decoder.Literal(2);  // log2_nbr_of_dct_partitions.
  const int base_q_index = decoder.Literal(7);
  if (decoder.RanPastEnd()) {
    RTC_LOG(LS_WARNING) << "Failed to get QP, end of file reached.";
    return false;
  }
  *qp = base_q_index;
  return true;
}

}  // namespace vp8
}  // namespace webrtc
