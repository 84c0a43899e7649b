#include "webrtc/call/rtp_demuxer.h"

#include "webrtc/rtc_base/logging.h"

namespace webrtc {

void RtpDemuxer::AddSink(uint32_t ssrc, RtpPacketSink* sink) {
  auto range = ssrc_sinks_.equal_range(ssrc);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == sink) return;
  }
  // A multimap inserts after the equal keys: registration order is kept.
  ssrc_sinks_.emplace(ssrc, sink);
}

bool RtpDemuxer::RemoveSink(const RtpPacketSink* sink) {
  bool removed = false;
  for (auto it = ssrc_sinks_.begin(); it != ssrc_sinks_.end();) {
    if (it->second == sink) {
      it = ssrc_sinks_.erase(it);
      removed = true;
    } else {
      ++it;
    }
  }
  return removed;
}

bool RtpDemuxer::OnRtpPacket(const rtp::ReceivedPacket& packet) {
  RTC_LOG(LS_VERBOSE) << "RtpDemuxer::OnRtpPacket" << " capture_nt "
                      << packet.capture_ntp_time().ToMs() << " seq_num "
                      << packet.SequenceNumber() << " mb " << packet.Marker() << " ssrc "
                      << packet.Ssrc();
  auto range = ssrc_sinks_.equal_range(packet.Ssrc());
  for (auto it = range.first; it != range.second; ++it) it->second->OnRtpPacket(packet);
  return range.first != range.second;
}

}  // namespace webrtc
