/*
 * Takes received frames to the decoder that the codec database gives, keeps that decoder's
 * feedback and gets key frames requested when decoding goes wrong. DecodeFrame works under the
 * receive lock and only sets a flag when a key frame is wanted; Process, driven by three timers,
 * later turns the flag into a call of the registered callback. Process also reports statistics and
 * asks the legacy jitter buffer for packets to resend. A decode takes the process lock while it
 * holds the receive lock, so code holding the process lock must never take the receive lock.
 */
#include "webrtc/modules/video_coding/coding_module/video_receiver.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "webrtc/api/kiv_global_config.h"
#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/modules/video_coding/include/codec_specific_frame_info.h"
#include "webrtc/modules/video_coding/render_timing.h"
#include "webrtc/modules/video_coding/utility/vp8_header_parser.h"
#include "webrtc/modules/video_coding/utility/vp9_uncompressed_header_parser.h"
#include "webrtc/rtc_base/trace_event.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

// Given to the jitter buffer when NACK and FEC are both on. As the high one is not -1, it also
// turns a round-trip time still at its default to 0.
constexpr int64_t kNackFecLowRttMs = 20;
constexpr int64_t kNackFecHighRttMs = 500;

// What the pre-decode observer sees: a copy of the image, with the QP the
// VP8 or VP9 bitstream gives.
EncodedVideoImage ObservedCopy(const EncodedFrameRecord& frame) {
  const EncodedVideoImage& image = frame.image;
  EncodedVideoImage copy;
  copy.encoded_width = image.encoded_width;
  copy.encoded_height = image.encoded_height;
  copy.timestamp = image.timestamp;
  copy.ntp_time_ms = image.ntp_time_ms;
  copy.capture_time_ms = image.capture_time_ms;
  copy.frame_type = image.frame_type;
  copy.length = image.length;
  // The copy holds just the used bytes: 1200 bytes in a buffer of 1500 give a capacity of 1200.
  copy.capacity = image.length;
  if (image.buffer && image.length) {
    copy.buffer.reset(new uint8_t[image.length]);
    memcpy(copy.buffer.get(), image.buffer.get(), image.length);
  }
  copy.rotation = image.rotation;
  copy.content_type = image.content_type;
  copy.complete = image.complete;
  copy.playout_delay_min_ms = image.playout_delay_min_ms;
  copy.playout_delay_max_ms = image.playout_delay_max_ms;
  copy.receive_finish_time_ms = image.receive_finish_time_ms;
  copy.qp = image.qp;
  // Parsed into a local, so the image's own QP stands when the parse fails, the codec is another
  // one or there are no bytes.
  int qp = -1;
  if (copy.buffer && frame.codec_type == kVideoCodecVP8 &&
      vp8::GetQp(copy.buffer.get(), copy.length, &qp)) {
    copy.qp = qp;
  } else if (copy.buffer && frame.codec_type == kVideoCodecVP9 &&
             vp9::GetQp(copy.buffer.get(), copy.length, &qp)) {
    copy.qp = qp;
  }
  return copy;
}

}  // namespace

// The last periodic key request counts from construction, so the first one comes 2 s later at the
// earliest. The timers start on the 10 ms grid: with the clock at 1007 they count from 1000, and
// the key request timer is first due at 1500.
VideoReceiver::VideoReceiver(Clock* clock, VCMRenderTiming* timing,
                             EncodeCompleteCallback* pre_decode_observer)
    : clock_(clock),
      timing_(timing),
      decoded_frame_callback_(timing, clock),
      codec_database_(nullptr),
      pre_decode_observer_(pre_decode_observer),
      receive_stats_timer_(clock, kStatisticsPeriodMs),
      retransmission_timer_(clock, kRetransmissionPeriodMs),
      key_request_timer_(clock, kKeyRequestPeriodMs),
      last_periodic_key_request_ms_(clock->TimeInMilliseconds()) {}

VideoReceiver::~VideoReceiver() = default;

int32_t VideoReceiver::DecodeFrame(const EncodedFrameRecord& frame) {
  // Held for the whole decode, so a setter that takes this lock waits for the frame to finish and
  // cannot change a decoder or the receive callback in the middle of it.
  rtc::CritScope lock(&receive_lock_);
  if (pre_decode_observer_) {
    CodecSpecificFrameInfo info;
    info.codec_type = frame.codec_type;
    // Comes before the decoder is looked up, so the observer also sees frames that then end in -8.
    // The image copy and the info live only for this call.
    pre_decode_observer_->Encoded(ObservedCopy(frame), &info, nullptr);
  }
  return Decode(frame);
}

int32_t VideoReceiver::Decode(const EncodedFrameRecord& frame) {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(), "VideoReceiver::Decode");
  VCMGenericDecoder* decoder = codec_database_.GetDecoder(frame, &decoded_frame_callback_);
  if (!decoder) {
    RTC_LOG(LS_WARNING) << "decoder is nullptr";
    // The feedback of the previous decode stays in place and no key frame is scheduled.
    return -8;
  }
  int32_t result = decoder->Decode(frame, clock_->TimeInMilliseconds());
  RTC_LOG(LS_VERBOSE) << "VideoReceiver::Decode(), decoder->NeedtoSendRpsi()= "
                      << decoder->need_to_send_rpsi()
                      << ", decoder->GetRpsiNatStr()= " << decoder->rpsi_nat_str();
  // Stored after failed decodes too. These are four separate atomics, so a reader on another
  // thread may see some values of this decode beside some of the one before.
  need_to_send_rpsi_ = decoder->need_to_send_rpsi();
  rpsi_nat_str_ = decoder->rpsi_nat_str();
  cur_frame_num_ = decoder->frame_num();
  idr_nr_ = static_cast<int>(decoder->idr_nr());

  // Only a complete frame with nothing missing before it returns the decoder's own result. If the
  // decoder gives -1, such a frame returns -1, while one with missing_frame set or an incomplete
  // one returns 0; all three ask for a key frame.
  bool request_key_frame = false;
  if (frame.image.complete) {
    request_key_frame = result < 0 || frame.missing_frame;
    if (frame.missing_frame) result = 0;
  } else {
    request_key_frame = true;
    result = 0;
  }
  // A long-term recovery request does the key frame's work.
  const bool recovering = decoder->need_to_send_rpsi() && decoder->rpsi_nat_str() >= kRpsiRecoveryRequestBit;
  // Recovering only holds back this frame's request; one scheduled by an earlier frame stays set.
  if (request_key_frame && !recovering) ScheduleKeyRequest();
  return result;
}

void VideoReceiver::ScheduleKeyRequest() {
  rtc::CritScope lock(&process_lock_);
  // Several failures before the next key request pass end in a single request.
  schedule_key_request_ = true;
}

bool VideoReceiver::key_request_scheduled() {
  rtc::CritScope lock(&process_lock_);
  return schedule_key_request_;
}

int32_t VideoReceiver::RequestKeyFrame() {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(), "RequestKeyFrame");
  rtc::CritScope lock(&process_lock_);
  if (!frame_type_callback_) return 1;
  // Called under the process lock, so SetKeyFrameRequestCallback on another thread returns only
  // when a running call is over, and the old callback is then no longer in use.
  const int32_t result = frame_type_callback_->RequestKeyFrame();
  // A failed call leaves the flag as it was, so a scheduled request is tried again on the next
  // pass, 500 ms on.
  if (result < 0) return result;
  schedule_key_request_ = false;
  return 0;
}

int64_t VideoReceiver::TimeUntilNextProcess() {
  // The nearest timer decides: 700 ms left for statistics and 200 ms for key requests give 200,
  // and 0 means a pass is due now.
  int64_t time = std::min(receive_stats_timer_.TimeUntilRun(), key_request_timer_.TimeUntilRun());
  // The retransmission pass asks the legacy buffer for its NACK list: with
  // nothing missing there the list is empty and the pass sends nothing, so
  // the thread does not come in for it every 10 ms (it still runs with the
  // other timers' passes).
  if (receiver_.jitter_buffer().HasPacketsToNack()) {
    time = std::min(time, retransmission_timer_.TimeUntilRun());
  }
  return time;
}

// The timers and last_periodic_key_request_ms_ are used without a lock, so this method and
// TimeUntilNextProcess must be called from the same thread.
void VideoReceiver::Process() {
  if (receive_stats_timer_.Due()) {
    // Marked before the work, so the next period counts from the start of this pass and not from
    // its end.
    receive_stats_timer_.MarkRun();
    rtc::CritScope lock(&process_lock_);
    if (receive_stats_callback_) receive_stats_callback_->OnReceiveRatesUpdated(0, 0);
  }

  if (key_request_timer_.Due()) {
    key_request_timer_.MarkRun();
    bool scheduled;
    bool have_callback;
    {
      // Copied in a scope of its own because RequestKeyFrame takes the process lock itself and
      // must be called without it.
      rtc::CritScope lock(&process_lock_);
      scheduled = schedule_key_request_;
      have_callback = frame_type_callback_ != nullptr;
    }
    const int64_t now_ms = clock_->TimeInMilliseconds();
    // A scheduled request goes first and leaves the periodic clock alone. With construction at
    // 1007 and punctual passes every 500 ms, the pass at 3000 is 1993 ms on and sends no periodic
    // request; the one at 3500 does.
    if (scheduled && have_callback) {
      RequestKeyFrame();
    } else if (KivGlobalConfig::IsFake264DecoderEnabled() &&
               now_ms - last_periodic_key_request_ms_ >= kPassThroughKeyRequestMs) {
      RTC_LOG(LS_INFO) << "should request keyframe, time since last is larger than 2s.";
      // Moved on whatever the request returns, so a periodic request that fails waits for the next
      // 2 s turn.
      last_periodic_key_request_ms_ = now_ms;
      RequestKeyFrame();
    }
  }

  if (retransmission_timer_.Due()) {
    retransmission_timer_.MarkRun();
    bool ask;
    {
      rtc::CritScope lock(&process_lock_);
      // The list size starts at 0, which keeps this pass idle until SetNackLimits gives another
      // value.
      ask = packet_request_callback_ != nullptr && max_nack_list_size_ != 0;
    }
    if (ask) {
      bool request_key_frame = false;
      const std::vector<uint16_t> nack_list =
          receiver_.jitter_buffer().GetNackList(&request_key_frame);
      int32_t result = 0;
      if (request_key_frame) result = RequestKeyFrame();
      // RequestKeyFrame returns 1 when it has no callback, which does not count as a failure here;
      // only a negative result holds the packets back.
      if (result >= 0 && !nack_list.empty()) {
        rtc::CritScope lock(&process_lock_);
        // Tested again, since the callback may have been replaced by null after the lock was
        // released above.
        if (packet_request_callback_) {
          packet_request_callback_->ResendPackets(nack_list.data(),
                                                  static_cast<uint16_t>(nack_list.size()));
        }
      }
    }
  }
}

void VideoReceiver::SetRtt(int64_t rtt_ms) {
  rtc::CritScope lock(&receive_lock_);
  receiver_.jitter_buffer().SetRtt(rtt_ms);
}

// The second argument is ignored: kProtectionNack with false still turns NACK on, and it takes
// kProtectionNone or kProtectionFEC to turn it off.
int32_t VideoReceiver::SetProtection(VCMVideoProtection protection, bool) {
  VCMJitterBuffer& jitter_buffer = receiver_.jitter_buffer();
  jitter_buffer.SetDecodeErrorMode(kNoErrors);
  switch (protection) {
    case kProtectionNack:
      jitter_buffer.SetNackMode(kNack, -1, -1);
      break;
    case kProtectionNackFEC: {
      rtc::CritScope lock(&receive_lock_);
      jitter_buffer.SetNackMode(kNack, kNackFecLowRttMs, kNackFecHighRttMs);
      jitter_buffer.SetDecodeErrorMode(kNoErrors);
      break;
    }
    case kProtectionNone:
    case kProtectionFEC:
      jitter_buffer.SetNackMode(kNoNack, -1, -1);
      jitter_buffer.SetDecodeErrorMode(kWithErrors);
      break;
  }
  return 0;
}

int32_t VideoReceiver::SetErrorMode(VCMDecodeErrorMode mode) {
  // Lasts until the next SetProtection, which sets the error mode anew for every protection.
  receiver_.jitter_buffer().SetDecodeErrorMode(mode);
  return 0;
}

int32_t VideoReceiver::SetNackLimits(size_t max_nack_list_size, int max_packet_age_to_nack,
                                     int max_incomplete_time_ms) {
  {
    // The list size is kept twice, here for Process and in the buffer with the other limits. This
    // lock is released before the buffer takes its own.
    rtc::CritScope lock(&process_lock_);
    max_nack_list_size_ = max_nack_list_size;
  }
  receiver_.jitter_buffer().SetNackLimits(max_nack_list_size, max_packet_age_to_nack,
                                          max_incomplete_time_ms);
  return 0;
}

int32_t VideoReceiver::SetReceiveCallback(VCMReceiveCallback* callback) {
  rtc::CritScope lock(&receive_lock_);
  decoded_frame_callback_.SetReceiveCallback(callback);
  return 0;
}

int32_t VideoReceiver::SetStatisticsCallback(VCMReceiveStatisticsCallback* callback) {
  rtc::CritScope lock(&process_lock_);
  receiver_.jitter_buffer().RegisterStatsCallback(callback);
  // Process reports through this pointer, not through the buffer's; null ends the reports.
  receive_stats_callback_ = callback;
  return 0;
}

int32_t VideoReceiver::SetKeyFrameRequestCallback(VCMFrameTypeCallback* callback) {
  rtc::CritScope lock(&process_lock_);
  frame_type_callback_ = callback;
  return 0;
}

int32_t VideoReceiver::SetPacketRequestCallback(VCMPacketRequestCallback* callback) {
  rtc::CritScope lock(&process_lock_);
  packet_request_callback_ = callback;
  return 0;
}

void VideoReceiver::SetExternalDecoder(VideoDecoder* decoder, uint8_t payload_type) {
  rtc::CritScope lock(&receive_lock_);
  if (decoder) {
    codec_database_.RegisterExternalDecoder(decoder, payload_type);
    return;
  }
  // RTC_CHECK evaluates its argument in release builds too and aborts on false. Under RTC_DCHECK
  // the deregistration itself would drop out of those builds.
  RTC_CHECK(codec_database_.DeregisterExternalDecoder(payload_type));
}

int32_t VideoReceiver::SetReceiveCodec(const VideoCodecSettings* settings,
                                       int32_t number_of_cores, bool require_key_frame) {
  rtc::CritScope lock(&receive_lock_);
  if (!settings) return -4;
  return codec_database_.RegisterReceiveCodec(*settings, number_of_cores, require_key_frame) ? 0
                                                                                              : -1;
}

int32_t VideoReceiver::SetMinPlayoutDelay(int min_playout_delay_ms) {
  timing_->SetMinPlayoutDelay(min_playout_delay_ms);
  return 0;
}

int32_t VideoReceiver::SetRenderDelay(int render_delay_ms) {
  timing_->SetRenderDelay(render_delay_ms);
  return 0;
}

int32_t VideoReceiver::TargetDelay() const { return timing_->TargetDelay(); }

// Touches neither the codec database nor the callbacks, so DecodeFrame and Process still work as
// before after it.
void VideoReceiver::ShutdownDecoding() { receiver_.Shutdown(); }

}  // namespace webrtc
