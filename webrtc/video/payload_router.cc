/*
 * Turns an encoder's output into calls on RTP modules. Encoded builds a video header from the
 * image and its codec information and passes both to the first module, while
 * OnBitrateAllocationUpdated gives each module its share of the bitrate. Both do nothing useful
 * until SetActive(true), and one lock covers the active flag together with the module calls made
 * under it.
 */
#include "webrtc/video/payload_router.h"

#include <algorithm>

#include "webrtc/modules/rtp_rtcp/include/rtp_fragmentation_header.h"
#include "webrtc/modules/rtp_rtcp/include/video_bitrate_allocation.h"
#include "webrtc/modules/rtp_rtcp/include/video_payload_module.h"
#include "webrtc/modules/video_coding/encoded_frame_record.h"
#include "webrtc/modules/video_coding/include/codec_specific_frame_info.h"
#include "webrtc/modules/video_coding/rtp_video_header.h"

namespace webrtc {
namespace {

// The header's codec and its fields. Our frame information carries codec
// fields for H.264 only; the other codecs are only named in the header.
void FillCodecHeader(const CodecSpecificFrameInfo* info, RTPVideoHeader* header) {
  // The codec then keeps its default and the frame is still sent.
  if (!info) return;
  switch (info->codec_type) {
    case kVideoCodecH264: {
      const CodecSpecificInfoH264& h264 = info->h264;
      header->codec = kRtpVideoH264;
      header->h264.packetization_mode = static_cast<H264PacketizationMode>(h264.packetization_mode);
      header->h264.picture_id = static_cast<int16_t>(h264.picture_id);
      // Widened as signed bytes: the encoder's 255 ("none") becomes -1.
      header->h264.temporal_id = static_cast<int8_t>(h264.tid);
      header->h264.ref_picture_delta = static_cast<int8_t>(h264.rpicdelta);
      header->h264.has_simulcast_stream = h264.d_bit != 0;
      header->h264.e_bit = h264.e_bit != 0;
      header->h264.simulcast_stream = h264.w_value;
      return;
    }
    case kVideoCodecVP8:
      header->codec = kRtpVideoVp8;
      return;
    case kVideoCodecVP9:
      header->codec = kRtpVideoVp9;
      return;
    case kVideoCodecGeneric:
      header->codec = kRtpVideoGeneric;
      return;
    // Any other codec stays unnamed in the header, which is no error.
    default:
      return;
  }
}

// A plain cast would wrap: 70000 would become 4464 and -100 would become 65436. Here they become
// 65535 and 0.
uint16_t ClampedDeltaMs(int64_t delta_ms) {
  return static_cast<uint16_t>(std::min<int64_t>(std::max<int64_t>(delta_ms, 0), 65535));
}

}  // namespace

PayloadRouter::PayloadRouter(const std::vector<VideoPayloadModule*>& modules, int payload_type)
    : modules_(modules), payload_type_(static_cast<int8_t>(payload_type)) {}

void PayloadRouter::SetActive(bool active) {
  rtc::CritScope lock(&crit_);
  // A repeated state makes no module calls. On a change the lock is held until every module has
  // switched, so no frame is sent halfway through.
  if (active_ == active) return;
  active_ = active;
  for (VideoPayloadModule* module : modules_) {
    module->SetSendingStatus(active);
    module->SetSendingMediaStatus(active);
  }
}

bool PayloadRouter::IsActive() {
  rtc::CritScope lock(&crit_);
  return active_ && !modules_.empty();
}

EncodeCompleteCallback::Result PayloadRouter::Encoded(
    const EncodedVideoImage& image, const CodecSpecificFrameInfo* codec_specific_info,
    const RTPFragmentationHeader* fragmentation) {
  Result failed;
  failed.error = Result::kErrorSendFailed;
  // Held through the send, so once SetActive(false) returns, no frame from this router is still
  // being handed to a module.
  rtc::CritScope lock(&crit_);
  if (!active_) return failed;

  RTPVideoHeader header;
  FillCodecHeader(codec_specific_info, &header);
  // Without simulcast fields in the frame information every frame belongs to
  // the first stream.
  const size_t stream_index = 0;
  header.rotation = image.rotation;
  header.content_type = image.content_type;
  if (image.is_timing_frame) {
    header.video_timing.encode_start_delta_ms =
        ClampedDeltaMs(image.encode_start_ms - image.capture_time_ms);
    header.video_timing.encode_finish_delta_ms =
        ClampedDeltaMs(image.encode_finish_ms - image.capture_time_ms);
    header.video_timing.is_timing_frame = true;
  }
  header.playout_delay_min_ms = image.playout_delay_min_ms;
  header.playout_delay_max_ms = image.playout_delay_max_ms;
  // The layer of the fragmentation replaces the w_value set by FillCodecHeader: with w_value 1 and
  // layer_index 2 the header says 2. Without codec information the codec is not H.264 and this is
  // skipped.
  if (header.codec == kRtpVideoH264 && fragmentation) {
    header.h264.simulcast_stream = fragmentation->layer_index;
  }
  // An active router may have no modules; this must come before the indexing below.
  if (stream_index >= modules_.size()) return failed;

  uint32_t frame_id = 0;
  if (!modules_[stream_index]->SendOutgoingData(
          static_cast<int>(image.frame_type), payload_type_, image.timestamp,
          image.capture_time_ms, image.buffer.get(), image.length, fragmentation, &header,
          &frame_id)) {
    return failed;
  }
  Result sent;
  sent.frame_id = frame_id;
  return sent;
}

void PayloadRouter::OnBitrateAllocationUpdated(const VideoBitrateAllocation& allocation) {
  rtc::CritScope lock(&crit_);
  // IsActive takes the same lock again, which works because rtc::CriticalSection may be re-entered
  // by its owner. Updates that arrive while inactive are dropped, not kept for later.
  if (!IsActive()) return;
  // A lone module gets the allocation whole, with all its spatial layers.
  if (modules_.size() == 1) {
    modules_[0]->SetVideoBitrateAllocation(allocation);
    return;
  }
  // One spatial layer per module, up to the first layer without bitrate.
  for (size_t i = 0; i < modules_.size() && i < VideoBitrateAllocation::kMaxSpatialLayers; ++i) {
    // Sums of 150000, 300000 and 0 update modules 0 and 1 and leave module 2 without a call.
    // Layers after an empty one are skipped too, even if they have bitrate.
    if (allocation.GetSpatialLayerSum(i) == 0) break;
    VideoBitrateAllocation layer;
    for (size_t tl = 0; tl < VideoBitrateAllocation::kMaxTemporalStreams; ++tl) {
      // Each module sees its layer as spatial layer 0; the temporal index is unchanged.
      layer.SetBitrate(0, tl, allocation.GetBitrate(i, tl));
    }
    modules_[i]->SetVideoBitrateAllocation(layer);
  }
}

}  // namespace webrtc
