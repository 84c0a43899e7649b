/*
 * Pairs each frame that leaves a decoder with the facts noted when it went in.
 * VCMGenericDecoder::Decode fills a DecodeFrameInfo slot, maps it by RTP timestamp in
 * VCMDecodedFrameCallback and then calls the decoder. Output returns through Decoded, which pops
 * the info, reports the decode time and passes the frame to the receiver. Without a registered
 * callback nothing is mapped. lock_ guards the map and the receiver pointer, and is not held while
 * the receiver is called.
 */
#include "webrtc/modules/video_coding/codec_database/generic_decoder.h"

#include "webrtc/api/video/encoded_data_holder.h"
#include "webrtc/api/video/video_frame.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_fragmentation_header.h"
#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/modules/video_coding/include/codec_specific_frame_info.h"
#include "webrtc/modules/video_coding/render_timing.h"
#include "webrtc/rtc_base/trace_event.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/sequence_number_order.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

void ReleaseAccessUnit(const VideoFrame& frame) {
  if (auto* holder = static_cast<EncodedDataHolder*>(frame.encoded_data())) holder->Release();
}

}  // namespace

// Equal indices mean an empty ring, so at most kSize - 1 entries are live. With none popped, the
// tenth Add brings add_index_ back to 0 and moves pop_index_ to 1, losing the first entry.
void VCMDecodeInfoMap::Add(uint32_t timestamp, DecodeFrameInfo* info) {
  slots_[add_index_] = {timestamp, info};
  add_index_ = (add_index_ + 1) % kSize;
  if (add_index_ == pop_index_) pop_index_ = (pop_index_ + 1) % kSize;  // oldest overwritten
}

// With 3000, 6000 and 9000 stored, Pop(6000) drops 3000 and returns the second info; a later
// Pop(3000) meets the newer 9000 and returns null, leaving 9000 in place.
DecodeFrameInfo* VCMDecodeInfoMap::Pop(uint32_t timestamp) {
  while (pop_index_ != add_index_) {
    Slot& slot = slots_[pop_index_];
    if (slot.timestamp == timestamp) {
      DecodeFrameInfo* info = slot.info;
      slot.info = nullptr;
      pop_index_ = (pop_index_ + 1) % kSize;
      return info;
    }
    if (IsNewerTimestamp(slot.timestamp, timestamp)) return nullptr;
    pop_index_ = (pop_index_ + 1) % kSize;
  }
  return nullptr;
}

VCMDecodedFrameCallback::VCMDecodedFrameCallback(VCMRenderTiming* timing, Clock* clock)
    : clock_(clock), timing_(timing) {}

int32_t VCMDecodedFrameCallback::Decoded(VideoFrame& decoded_image) {
  return Decoded(decoded_image, -1);
}

// A negative time means none was supplied and becomes nullopt. The result is 0 even when the frame
// is dropped.
int32_t VCMDecodedFrameCallback::Decoded(VideoFrame& decoded_image, int64_t decode_time_ms) {
  Decoded(decoded_image,
          decode_time_ms >= 0 ? std::optional<int32_t>(static_cast<int32_t>(decode_time_ms))
                              : std::nullopt,
          std::nullopt);
  return 0;
}

void VCMDecodedFrameCallback::Decoded(VideoFrame& decoded_image,
                                      std::optional<int32_t> decode_time_ms,
                                      std::optional<uint8_t> qp) {
  VCMReceiveCallback* callback = ReceiveCallback();
  if (!callback) {
    RTC_LOG(LS_WARNING) << "Callback must not be null at this point";
    ReleaseAccessUnit(decoded_image);
    return;
  }
  rtc::tracing::AddInstantEvent(
      rtc::tracing::WebRtcTraceCategory(), "VCMDecodedFrameCallback::Decoded",
      rtc::tracing::TraceValue::Uint("timestamp", decoded_image.timestamp()));
  DecodeFrameInfo* info = Pop(decoded_image.timestamp());
  if (!info) {
    RTC_LOG(LS_WARNING) << "Too many frames backed up in the decoder, dropping this one.";
    ReleaseAccessUnit(decoded_image);
    return;
  }
  const int64_t now_ms = clock_->TimeInMilliseconds();
  // Without a supplied time, the time since Decode began is used: started at 1000, now 1012, gives
  // 12 ms. The now_ms given to Decode must therefore share clock_'s time base.
  const int64_t decode_ms = decode_time_ms ? *decode_time_ms : now_ms - info->decode_start_time_ms;
  timing_->RecordDecodeTime(decoded_image.timestamp(), decode_ms, now_ms, info->render_time_ms);
  decoded_image.set_timestamp_us(info->render_time_ms * 1000);
  decoded_image.set_rotation(static_cast<VideoRotation>(info->rotation));
  callback->FrameToRender(decoded_image, qp, info->content_type);
}

int32_t VCMDecodedFrameCallback::OnDecodedReferenceFrame(uint64_t picture_id) {
  VCMReceiveCallback* callback = ReceiveCallback();
  return callback ? callback->ReceivedDecodedReferenceFrame(picture_id) : 0;
}

void VCMDecodedFrameCallback::SetReceiveCallback(VCMReceiveCallback* callback) {
  rtc::CritScope lock(&lock_);
  receive_callback_ = callback;
}

// The lock covers only the read of the pointer, so a receiver has to outlive calls already under
// way.
VCMReceiveCallback* VCMDecodedFrameCallback::ReceiveCallback() {
  rtc::CritScope lock(&lock_);
  return receive_callback_;
}

void VCMDecodedFrameCallback::Map(uint32_t timestamp, DecodeFrameInfo* info) {
  rtc::CritScope lock(&lock_);
  info_map_.Add(timestamp, info);
}

DecodeFrameInfo* VCMDecodedFrameCallback::Pop(uint32_t timestamp) {
  rtc::CritScope lock(&lock_);
  return info_map_.Pop(timestamp);
}

// An internal decoder is held by both members: calls go through decoder_, while owned_decoder_
// settles deletion and IsExternal().
VCMGenericDecoder::VCMGenericDecoder(VideoDecoder* decoder, bool is_external)
    : decoder_(decoder), owned_decoder_(is_external ? nullptr : decoder) {}

VCMGenericDecoder::~VCMGenericDecoder() = default;

int32_t VCMGenericDecoder::InitDecode(const VideoCodecSettings* settings,
                                      int32_t number_of_cores) {
  codec_type_ = settings ? settings->codec_type : kVideoCodecUnknown;
  return decoder_->InitDecode(settings, number_of_cores);
}

int32_t VCMGenericDecoder::RegisterDecodeCompleteCallback(VCMDecodedFrameCallback* callback) {
  callback_ = callback;
  return decoder_->RegisterDecodeCompleteCallback(callback);
}

int32_t VCMGenericDecoder::Decode(const EncodedFrameRecord& frame, int64_t now_ms) {
  // The map keeps pointers into this array. As long as each Decode maps its frame, a slot comes
  // round again after ten calls, when the map, with nine live entries at most, has already let go
  // of it.
  DecodeFrameInfo& info = frame_infos_[next_frame_info_];
  info.decode_start_time_ms = now_ms;
  info.render_time_ms = frame.render_time_ms;
  info.rotation = frame.image.rotation;
  if (frame.image.frame_type == VideoFrameType::kKey) {
    info.content_type = frame.image.content_type;
    last_key_frame_content_type_ = frame.image.content_type;
  } else {
    // Delta frames take the content type of the last key frame, whatever their own image says.
    info.content_type = last_key_frame_content_type_;
  }
  // Mapping comes before the decoder call because output may arrive from inside it, and Decoded
  // drops a frame that has no entry.
  if (callback_) callback_->Map(frame.image.timestamp, &info);
  next_frame_info_ = (next_frame_info_ + 1) % VCMDecodeInfoMap::kSize;

  CodecSpecificFrameInfo codec_info;
  codec_info.codec_type = frame.codec_type;
  const RTPFragmentationHeader no_fragmentation;
  const int32_t result = decoder_->Decode(frame.image, frame.missing_frame, &no_fragmentation,
                                          &codec_info, frame.render_time_ms);
  need_to_send_rpsi_ = decoder_->NeedtoSendRpsi();
  rpsi_nat_str_ = decoder_->GetRpsiNatStr();
  frame_num_ = decoder_->GetFrameNum();
  idr_nr_ = decoder_->GetIdrNr();
  if (callback_) {
    if (VCMReceiveCallback* receive = callback_->ReceiveCallback()) {
      receive->OnDecoderImplementationName(decoder_->ImplementationName());
    }
  }
  // For these results the frame's entry is taken out again, so it does not wait in the map for
  // output. If Decoded already popped it, this Pop finds no match.
  if (result < 0 || result == 1 || result == 2) {
    RTC_LOG(LS_WARNING) << "Failed to decode frame with timestamp " << frame.image.timestamp
                        << ", error code: " << result;
    if (callback_) callback_->Pop(frame.image.timestamp);
  }
  return result;
}

}  // namespace webrtc
