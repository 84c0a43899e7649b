/*
 * Turns one received video RTP packet into a payload and a filled-in header for the sink. The
 * padding is taken off first, then a depacketizer made for the packet's codec parses the rest, and
 * header extension values are laid over its result. An optional block of extension data goes to
 * the packet observer just before the sink gets the payload.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_receiver_video.h"

#include "webrtc/modules/rtp_rtcp/source/rtp_packet_observer_slot.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/trace_event.h"

namespace webrtc {
namespace {

constexpr int kMediaExtensionDataType = 13;

void CopyExtensionsInto(const RtpHeaderInfo& header, RTPVideoHeader* video) {
  video->rotation = header.has_video_rotation ? header.video_rotation : 0;
  video->content_type = header.has_video_content_type ? header.video_content_type : 0;
  video->playout_delay_min_ms = header.playout_delay.min_ms;
  video->playout_delay_max_ms = header.playout_delay.max_ms;
  // Without a picture id the H.264 fields keep what the depacketizer put there.
  if (!header.has_picture_id) return;
  const PictureIdInfo& info = header.picture_id;
  RTPVideoHeaderH264& h264 = video->h264;
  // Masking to 15 bits keeps the value non-negative in an int16_t: 0x8005 becomes 5.
  h264.picture_id = static_cast<int16_t>(info.picid & 0x7FFF);
  if (info.has_tid) h264.temporal_id = info.tid;
  if (info.has_rpicdelta) h264.ref_picture_delta = info.rpicdelta;
  h264.has_simulcast_stream = info.d_bit;
  h264.simulcast_stream = info.w_value;
  RTC_LOG(LS_VERBOSE) << "ParseRtpPacket(): picture_id=" << h264.picture_id
                      << ", tid=" << static_cast<int>(info.has_tid ? info.tid : PictureIdInfo::kNoValue)
                      << ", ref_picId_delta="
                      << static_cast<int>(info.has_rpicdelta ? info.rpicdelta : PictureIdInfo::kNoValue)
                      << ", keyframe=" << info.e_bit;
}

}  // namespace

RTPReceiverVideo::RTPReceiverVideo(RtpPayloadSink* sink, DepacketizerFactory depacketizer_factory)
    : RTPReceiverStrategy(sink),
      depacketizer_factory_(depacketizer_factory ? std::move(depacketizer_factory)
                                                 : DepacketizerFactory(RtpDepacketizer::Create)) {}

int32_t RTPReceiverVideo::ParseRtpPacket(RtpReceivedHeader* rtp_header,
                                         const PayloadUnion& specific, bool /*is_red*/,
                                         const uint8_t* payload, size_t payload_length,
                                         int64_t /*timestamp_ms*/) {
  RtpHeaderInfo& header = rtp_header->header;
  static const rtc::tracing::TraceCategory* const trace_category =
      new rtc::tracing::TraceCategory(kRtpTraceCategory);
  rtc::tracing::ScopedTraceEvent trace(
      *trace_category, "Video::ParseRtp",
      rtc::tracing::TraceValue::Uint("seqnum", header.sequence_number),
      rtc::tracing::TraceValue::Uint("timestamp", header.timestamp));
  // Set before parsing too, because the padding-only path below hands this header to the sink.
  rtp_header->video.codec = specific.video.video_codec_type;
  const size_t data_length = payload_length - header.padding_length;
  // A packet of padding alone, say 20 payload bytes with 20 of padding, still reaches the sink, as
  // a null payload of length 0. It skips the extension copy and the observer, and the sink's
  // result is returned unchanged.
  if (data_length == 0) return sink_->OnReceivedPayloadData(nullptr, 0, *rtp_header);
  {
    // The lock covers just the first-packet flag; parsing and the sink call run outside it.
    rtc::CritScope lock(&crit_sect_);
    if (!first_packet_received_) {
      first_packet_received_ = true;
      RTC_LOG(LS_INFO) << "Received first video RTP packet";
    }
  }
  std::unique_ptr<RtpDepacketizer> depacketizer =
      depacketizer_factory_(specific.video.video_codec_type);
  if (!depacketizer) {
    RTC_LOG(LS_ERROR) << "Failed to create depacketizer.";
    return -1;
  }
  RtpDepacketizer::ParsedPayload parsed;
  if (!depacketizer->Parse(&parsed, payload, data_length)) return -1;

  // Saved because assigning parsed.video below replaces the whole video header, including this
  // flag and the codec.
  const bool first_in_frame = rtp_header->video.is_first_packet_in_frame;
  rtp_header->frame_type = parsed.frame_type;
  rtp_header->video = parsed.video;
  rtp_header->video.codec = specific.video.video_codec_type;
  rtp_header->video.is_first_packet_in_frame = first_in_frame;
  // Must follow that assignment, or the rotation, content type and playout delays would be
  // overwritten.
  CopyExtensionsInto(header, &rtp_header->video);
  if (header.has_media_extension_data) {
    NotifyRtpPacketObserver(header.media_extension_data, kMediaExtensionDataType,
                            RtpHeaderInfo::kMediaExtensionDataSize, header.ssrc);
  }
  // Any nonzero result from the sink is reported as -1.
  return sink_->OnReceivedPayloadData(parsed.payload, parsed.payload_length, *rtp_header) == 0
             ? 0
             : -1;
}

}  // namespace webrtc
