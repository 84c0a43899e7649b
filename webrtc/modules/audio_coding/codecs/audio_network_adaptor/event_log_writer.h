/*
 * Declares a filter in front of the event log that remembers what it last logged and compares new
 * settings with that.
 */
#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_AUDIO_NETWORK_ADAPTOR_EVENT_LOG_WRITER_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_AUDIO_NETWORK_ADAPTOR_EVENT_LOG_WRITER_H_

#include "webrtc/logging/rtc_event_log/rtc_event_log.h"
#include "webrtc/modules/audio_coding/codecs/audio_network_adaptor/encoder_runtime_config.h"

namespace webrtc {

// Records an adaptor's settings in the event log when they changed enough.
class EventLogWriter {
 public:
  // The log is held as a plain pointer and not owned, so it must outlive the writer.
  EventLogWriter(RtcEventLog* event_log, int min_bitrate_change_bps,
                 float min_bitrate_change_fraction, float min_packet_loss_change_fraction);
  void MaybeLogEncoderConfig(const EncoderRuntimeConfig& config);

 private:
  RtcEventLog* const event_log_;
  const int min_bitrate_change_bps_;
  const float min_bitrate_change_fraction_;
  const float min_packet_loss_change_fraction_;
  // Starts with every field unset, so the first configuration that sets one is logged.
  EncoderRuntimeConfig last_logged_config_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_AUDIO_NETWORK_ADAPTOR_EVENT_LOG_WRITER_H_
