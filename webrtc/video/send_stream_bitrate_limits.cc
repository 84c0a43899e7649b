#include "webrtc/video/send_stream_bitrate_limits.h"

#include <algorithm>

#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

constexpr size_t kEthernetFrameBytes = 1500;

}  // namespace

SendStreamBitrateLimits BitrateLimitsForStreams(const std::vector<VideoStreamLayer>& streams,
                                                int min_transmit_bitrate_bps, bool suspend_below_min_bitrate) {
  SendStreamBitrateLimits limits;
  for (const VideoStreamLayer& stream : streams) {
    limits.max_bitrate_bps += static_cast<uint32_t>(std::max(stream.max_bitrate_bps, 0));
  }
  int padding = 0;
  if (streams.size() >= 2) {
    padding = streams.back().min_bitrate_bps;
    for (size_t i = 0; i + 1 < streams.size(); ++i) padding += streams[i].target_bitrate_bps;
  } else if (streams.size() == 1 && suspend_below_min_bitrate) {
    padding = streams[0].min_bitrate_bps;
  }
  limits.max_padding_bitrate_bps = std::max(padding, min_transmit_bitrate_bps);
  return limits;
}

std::optional<size_t> MaxPacketSizeForTransportOverhead(size_t transport_overhead_bytes,
                                                         size_t configured_max_packet_size) {
  if (transport_overhead_bytes >= kEthernetFrameBytes) {
    RTC_LOG(LS_ERROR) << "Transport overhead exceeds size of ethernet frame";
    return std::nullopt;
  }
  return std::min(kEthernetFrameBytes - transport_overhead_bytes, configured_max_packet_size);
}

}  // namespace webrtc
