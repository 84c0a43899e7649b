/*
 * Passes a configuration to the event log only when it differs enough from the last one logged.
 * The baseline moves only when something is logged, so small steps add up until together they
 * reach a threshold.
 */
#include "webrtc/modules/audio_coding/codecs/audio_network_adaptor/event_log_writer.h"

#include <math.h>
#include <stdlib.h>

#include <algorithm>

namespace webrtc {

EventLogWriter::EventLogWriter(RtcEventLog* event_log, int min_bitrate_change_bps,
                               float min_bitrate_change_fraction,
                               float min_packet_loss_change_fraction)
    : event_log_(event_log),
      min_bitrate_change_bps_(min_bitrate_change_bps),
      min_bitrate_change_fraction_(min_bitrate_change_fraction),
      min_packet_loss_change_fraction_(min_packet_loss_change_fraction) {}

void EventLogWriter::MaybeLogEncoderConfig(const EncoderRuntimeConfig& config) {
  const EncoderRuntimeConfig& last = last_logged_config_;
  bool changed = config.frame_length_ms != last.frame_length_ms ||
                 config.num_channels != last.num_channels || config.enable_dtx != last.enable_dtx ||
                 config.enable_fec != last.enable_fec;
  // The smaller of the two limits decides: after 20000, with a fraction of 0.25 and a minimum of
  // 10000, a step of 5000 is enough. An unset bitrate triggers nothing by itself.
  if (config.bitrate_bps) {
    if (!last.bitrate_bps)
      changed = true;
    else if (abs(*config.bitrate_bps - *last.bitrate_bps) >=
             std::min(static_cast<int>(*last.bitrate_bps * min_bitrate_change_fraction_),
                      min_bitrate_change_bps_))
      changed = true;
  }
  if (config.uplink_packet_loss_fraction) {
    if (!last.uplink_packet_loss_fraction)
      changed = true;
    else if (fabsf(*config.uplink_packet_loss_fraction - *last.uplink_packet_loss_fraction) >=
             min_packet_loss_change_fraction_ * *last.uplink_packet_loss_fraction)
      changed = true;
  }
  if (!changed)
    return;
  event_log_->LogAudioNetworkAdaptation(config);
  // The whole configuration becomes the baseline, unset fields included.
  last_logged_config_ = config;
}

}  // namespace webrtc
