// Arbitrary bytes as received RTP headers (SSRC, absolute send time, RTP
// timestamp, transmission offset, size, arrival) into both remote bitrate
// estimators, with Process, RTT, minimum-bitrate and stream-removal calls
// mixed in; every report must name a sorted, non-empty list of streams.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "webrtc/modules/remote_bitrate_estimator/remote_bitrate_estimator_abs_send_time.h"
#include "webrtc/modules/remote_bitrate_estimator/remote_bitrate_estimator_single_stream.h"
#include "webrtc/modules/remote_bitrate_estimator/remote_bitrate_observer.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace {

constexpr size_t kRecordSize = 12;

class CheckingObserver : public webrtc::RemoteBitrateObserver {
 public:
  void OnReceiveBitrateChanged(const std::vector<uint32_t>& ssrcs, uint32_t /*bitrate_bps*/) override {
    if (ssrcs.empty()) abort();
    for (size_t i = 1; i < ssrcs.size(); ++i) {
      if (ssrcs[i - 1] >= ssrcs[i]) abort();
    }
  }
};

void CheckEstimate(const webrtc::RemoteBitrateEstimator& estimator) {
  std::vector<uint32_t> ssrcs;
  uint32_t bitrate_bps = 0;
  if (estimator.LatestEstimate(&ssrcs, &bitrate_bps) && ssrcs.empty() && bitrate_bps != 0) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  webrtc::SimulatedClock clock(1000000);
  CheckingObserver observer;
  webrtc::RemoteBitrateEstimatorAbsSendTime abs_send_time(&observer, &clock, nullptr);
  webrtc::RemoteBitrateEstimatorSingleStream single_stream(&observer, &clock, nullptr);
  webrtc::RemoteBitrateEstimator* const estimators[] = {&abs_send_time, &single_stream};
  uint32_t rtp_timestamp = 0;
  for (size_t i = 0; i + kRecordSize <= size; i += kRecordSize) {
    const uint8_t* record = data + i;
    const uint8_t flags = record[0];
    webrtc::RtpHeaderInfo header;
    header.ssrc = 0x1000 + (flags & 0x03);
    header.has_absolute_send_time = (flags & 0x04) != 0;
    header.absolute_send_time = static_cast<uint32_t>(record[1] << 16 | record[2] << 8 | record[3]);
    rtp_timestamp += static_cast<uint32_t>(record[4] << 8 | record[5]) * 10;
    header.timestamp = rtp_timestamp;
    header.has_transmission_time_offset = (flags & 0x08) != 0;
    header.transmission_time_offset = static_cast<int16_t>(record[6] << 8 | record[7]);
    const size_t payload_size = static_cast<size_t>(record[8] << 8 | record[9]);
    // Steps of up to 127 ms or a 5 s jump; arrivals up to 255 ms behind the clock.
    clock.AdvanceTimeMilliseconds((record[10] & 0x80) ? 5000 : record[10]);
    const int64_t arrival_ms = clock.TimeInMilliseconds() - record[11];
    for (webrtc::RemoteBitrateEstimator* estimator : estimators) {
      estimator->IncomingPacket(arrival_ms, payload_size, header);
      if (flags & 0x10) {
        if (estimator->TimeUntilNextProcess() <= 0) estimator->Process();
      }
      if (flags & 0x20) estimator->RemoveStream(header.ssrc);
      if (flags & 0x40) estimator->SetMinBitrate(record[8] * 1000);
      if (flags & 0x80) estimator->OnRttUpdate(record[9] * 4, record[9] * 8);
      CheckEstimate(*estimator);
    }
  }
  return 0;
}
