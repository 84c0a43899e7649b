#include "webrtc/modules/audio_coding/codecs/audio_network_adaptor/audio_network_adaptor_impl.h"

#include "webrtc/rtc_base/checks.h"

namespace webrtc {

namespace {
constexpr int kEventLogMinBitrateChangeBps = 5000;
constexpr float kEventLogMinBitrateChangeFraction = 0.25f;
constexpr float kEventLogMinPacketLossChangeFraction = 0.5f;
}  // namespace

AudioNetworkAdaptorImpl::AudioNetworkAdaptorImpl(
    const Config& config, std::unique_ptr<ControllerManager> controller_manager)
    : controller_manager_(std::move(controller_manager)),
      event_log_writer_(config.event_log
                            ? std::make_unique<EventLogWriter>(
                                  config.event_log, kEventLogMinBitrateChangeBps,
                                  kEventLogMinBitrateChangeFraction,
                                  kEventLogMinPacketLossChangeFraction)
                            : nullptr) {
  RTC_CHECK(controller_manager_);
}

void AudioNetworkAdaptorImpl::SetUplinkBandwidth(int uplink_bandwidth_bps) {
  last_metrics_.uplink_bandwidth_bps = uplink_bandwidth_bps;
  NetworkMetrics metrics;
  metrics.uplink_bandwidth_bps = uplink_bandwidth_bps;
  UpdateNetworkMetrics(metrics);
}

void AudioNetworkAdaptorImpl::SetUplinkPacketLossFraction(float uplink_packet_loss_fraction) {
  last_metrics_.uplink_packet_loss_fraction = uplink_packet_loss_fraction;
  NetworkMetrics metrics;
  metrics.uplink_packet_loss_fraction = uplink_packet_loss_fraction;
  UpdateNetworkMetrics(metrics);
}

void AudioNetworkAdaptorImpl::SetUplinkRecoverablePacketLossFraction(float recoverable_fraction) {
  last_metrics_.uplink_recoverable_packet_loss_fraction = recoverable_fraction;
  NetworkMetrics metrics;
  metrics.uplink_recoverable_packet_loss_fraction = recoverable_fraction;
  UpdateNetworkMetrics(metrics);
}

void AudioNetworkAdaptorImpl::SetRtt(int rtt_ms) {
  last_metrics_.rtt_ms = rtt_ms;
  NetworkMetrics metrics;
  metrics.rtt_ms = rtt_ms;
  UpdateNetworkMetrics(metrics);
}

void AudioNetworkAdaptorImpl::SetTargetAudioBitrate(int target_audio_bitrate_bps) {
  last_metrics_.target_audio_bitrate_bps = target_audio_bitrate_bps;
  NetworkMetrics metrics;
  metrics.target_audio_bitrate_bps = target_audio_bitrate_bps;
  UpdateNetworkMetrics(metrics);
}

void AudioNetworkAdaptorImpl::SetOverhead(size_t overhead_bytes_per_packet) {
  last_metrics_.overhead_bytes_per_packet = overhead_bytes_per_packet;
  NetworkMetrics metrics;
  metrics.overhead_bytes_per_packet = overhead_bytes_per_packet;
  UpdateNetworkMetrics(metrics);
}

EncoderRuntimeConfig AudioNetworkAdaptorImpl::GetEncoderRuntimeConfig() {
  EncoderRuntimeConfig config;
  for (Controller* controller : controller_manager_->GetSortedControllers(last_metrics_))
    controller->MakeDecision(&config);
  if (event_log_writer_)
    event_log_writer_->MaybeLogEncoderConfig(config);
  return config;
}

void AudioNetworkAdaptorImpl::UpdateNetworkMetrics(const NetworkMetrics& network_metrics) {
  for (Controller* controller : controller_manager_->GetControllers())
    controller->UpdateNetworkMetrics(network_metrics);
}

}  // namespace webrtc
