#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_AUDIO_NETWORK_ADAPTOR_AUDIO_NETWORK_ADAPTOR_IMPL_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_AUDIO_NETWORK_ADAPTOR_AUDIO_NETWORK_ADAPTOR_IMPL_H_

#include <memory>
#include <optional>

#include "webrtc/logging/rtc_event_log/rtc_event_log.h"
#include "webrtc/modules/audio_coding/codecs/audio_network_adaptor/audio_network_adaptor.h"
#include "webrtc/modules/audio_coding/codecs/audio_network_adaptor/controller_manager.h"
#include "webrtc/modules/audio_coding/codecs/audio_network_adaptor/debug_dump_writer.h"
#include "webrtc/modules/audio_coding/codecs/audio_network_adaptor/event_log_writer.h"
#include "webrtc/modules/audio_coding/codecs/audio_network_adaptor/network_metrics.h"

namespace webrtc {

// Passes every observation to the manager's controllers, keeps the latest of
// each, and lets the controllers decide the encoder settings in the order the
// manager gives for them. Setting changes go to the event log when given;
// observations and decisions to the debug dump writer while there is one.
class AudioNetworkAdaptorImpl final : public AudioNetworkAdaptor {
 public:
  struct Config {
    RtcEventLog* event_log = nullptr;
  };

  // controller_manager must not be null; debug_dump_writer may be.
  AudioNetworkAdaptorImpl(const Config& config,
                          std::unique_ptr<ControllerManager> controller_manager,
                          std::unique_ptr<DebugDumpWriter> debug_dump_writer = nullptr);

  void SetUplinkBandwidth(int uplink_bandwidth_bps) override;
  void SetUplinkPacketLossFraction(float uplink_packet_loss_fraction) override;
  void SetUplinkRecoverablePacketLossFraction(float recoverable_fraction) override;
  void SetRtt(int rtt_ms) override;
  void SetTargetAudioBitrate(int target_audio_bitrate_bps) override;
  void SetOverhead(size_t overhead_bytes_per_packet) override;
  EncoderRuntimeConfig GetEncoderRuntimeConfig() override;
  void StartDebugDump(FILE* file) override;
  void StopDebugDump() override;

 private:
  // Keeps the observation and passes it to every controller.
  template <typename T>
  void UpdateMetric(std::optional<T> NetworkMetrics::*field, T value);

  const std::unique_ptr<ControllerManager> controller_manager_;
  std::unique_ptr<DebugDumpWriter> debug_dump_writer_;
  const std::unique_ptr<EventLogWriter> event_log_writer_;
  NetworkMetrics last_metrics_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_AUDIO_NETWORK_ADAPTOR_AUDIO_NETWORK_ADAPTOR_IMPL_H_
