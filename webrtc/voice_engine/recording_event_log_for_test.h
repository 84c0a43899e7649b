/*
 * Stands in for a call's event log in tests: calls are counted, or the one or two values a test
 * may want to compare are appended in call order, and the packet contents are ignored. Nothing is
 * locked, so a test should read the fields when no other thread is logging.
 */
#ifndef WEBRTC_VOICE_ENGINE_RECORDING_EVENT_LOG_FOR_TEST_H_
#define WEBRTC_VOICE_ENGINE_RECORDING_EVENT_LOG_FOR_TEST_H_

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "webrtc/logging/rtc_event_log/rtc_event_log.h"

namespace webrtc {
namespace test {

// A call's event log that keeps what it is told; logging starts at once.
class RecordingEventLog : public RtcEventLog {
 public:
  // The comma operator counts the start and then yields true, so a start cannot fail here.
  bool StartLogging(const std::string&, int64_t) override { return ++starts, true; }
  bool StartLogging(rtc::PlatformFile, int64_t) override { return ++starts, true; }
  void StopLogging() override { ++stops; }
  void LogAudioNetworkAdaptation(const EncoderRuntimeConfig&) override { ++adaptations; }
  void LogOutgoingRtpHeader(const uint8_t*, size_t header_length, int probe_cluster_id) override {
    // Both vectors grow by one per header, so the same index in each describes the same packet.
    header_lengths.push_back(header_length);
    probe_cluster_ids.push_back(probe_cluster_id);
  }
  void LogOutgoingRtcpPacket(const uint8_t*, size_t length) override { rtcp_lengths.push_back(length); }
  void LogAudioPlayout(uint32_t ssrc) override { playout_ssrcs.push_back(ssrc); }

  int starts = 0;
  int stops = 0;
  int adaptations = 0;
  std::vector<size_t> header_lengths;
  std::vector<int> probe_cluster_ids;
  std::vector<size_t> rtcp_lengths;
  std::vector<uint32_t> playout_ssrcs;
};

}  // namespace test
}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_RECORDING_EVENT_LOG_FOR_TEST_H_
