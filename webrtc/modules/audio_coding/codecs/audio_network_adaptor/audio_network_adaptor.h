#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_AUDIO_NETWORK_ADAPTOR_AUDIO_NETWORK_ADAPTOR_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_AUDIO_NETWORK_ADAPTOR_AUDIO_NETWORK_ADAPTOR_H_

#include <stddef.h>
#include <stdio.h>

#include "webrtc/modules/audio_coding/codecs/audio_network_adaptor/encoder_runtime_config.h"

namespace webrtc {

// Takes the network observations an encoder receives and answers the
// encoder settings to use.
class AudioNetworkAdaptor {
 public:
  virtual ~AudioNetworkAdaptor() = default;
  virtual void SetUplinkBandwidth(int uplink_bandwidth_bps) = 0;
  virtual void SetUplinkPacketLossFraction(float uplink_packet_loss_fraction) = 0;
  virtual void SetUplinkRecoverablePacketLossFraction(float recoverable_fraction) = 0;
  virtual void SetRtt(int rtt_ms) = 0;
  virtual void SetTargetAudioBitrate(int target_audio_bitrate_bps) = 0;
  virtual void SetOverhead(size_t overhead_bytes_per_packet) = 0;
  virtual EncoderRuntimeConfig GetEncoderRuntimeConfig() = 0;
  // Observations and decisions from now on go to a new debug dump writer,
  // which writes nothing into |file|; StopDebugDump drops the writer.
  virtual void StartDebugDump(FILE* file) = 0;
  virtual void StopDebugDump() = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_AUDIO_NETWORK_ADAPTOR_AUDIO_NETWORK_ADAPTOR_H_
