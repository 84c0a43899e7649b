#include "webrtc/modules/audio_coding/codecs/audio_network_adaptor/audio_network_adaptor_impl.h"

#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace webrtc {

namespace {
constexpr int kEventLogMinBitrateChangeBps = 5000;
constexpr float kEventLogMinBitrateChangeFraction = 0.25f;
constexpr float kEventLogMinPacketLossChangeFraction = 0.5f;
}  // namespace

AudioNetworkAdaptorImpl::AudioNetworkAdaptorImpl(
    const Config& config, std::unique_ptr<ControllerManager> controller_manager,
    std::unique_ptr<DebugDumpWriter> debug_dump_writer)
    : controller_manager_(std::move(controller_manager)),
      debug_dump_writer_(std::move(debug_dump_writer)),
      event_log_writer_(config.event_log
                            ? std::make_unique<EventLogWriter>(
                                  config.event_log, kEventLogMinBitrateChangeBps,
                                  kEventLogMinBitrateChangeFraction,
                                  kEventLogMinPacketLossChangeFraction)
                            : nullptr) {
  RTC_CHECK(controller_manager_);
}

void AudioNetworkAdaptorImpl::SetUplinkBandwidth(int uplink_bandwidth_bps) {
  UpdateMetric(&NetworkMetrics::uplink_bandwidth_bps, uplink_bandwidth_bps);
}

void AudioNetworkAdaptorImpl::SetUplinkPacketLossFraction(float uplink_packet_loss_fraction) {
  UpdateMetric(&NetworkMetrics::uplink_packet_loss_fraction, uplink_packet_loss_fraction);
}

void AudioNetworkAdaptorImpl::SetUplinkRecoverablePacketLossFraction(float recoverable_fraction) {
  UpdateMetric(&NetworkMetrics::uplink_recoverable_packet_loss_fraction, recoverable_fraction);
}

void AudioNetworkAdaptorImpl::SetRtt(int rtt_ms) {
  UpdateMetric(&NetworkMetrics::rtt_ms, rtt_ms);
}

void AudioNetworkAdaptorImpl::SetTargetAudioBitrate(int target_audio_bitrate_bps) {
  UpdateMetric(&NetworkMetrics::target_audio_bitrate_bps, target_audio_bitrate_bps);
}

void AudioNetworkAdaptorImpl::SetOverhead(size_t overhead_bytes_per_packet) {
  UpdateMetric(&NetworkMetrics::overhead_bytes_per_packet, overhead_bytes_per_packet);
}

EncoderRuntimeConfig AudioNetworkAdaptorImpl::GetEncoderRuntimeConfig() {
  EncoderRuntimeConfig config;
  for (Controller* controller : controller_manager_->GetSortedControllers(last_metrics_))
    controller->MakeDecision(&config);
  if (debug_dump_writer_)
    debug_dump_writer_->DumpEncoderRuntimeConfig(config, rtc::TimeMillis());
  if (event_log_writer_)
    event_log_writer_->MaybeLogEncoderConfig(config);
  return config;
}

// There is no dump format: the new writer leaves the file as it is, and
// the caller is told so.
void AudioNetworkAdaptorImpl::StartDebugDump(FILE*) {
  RTC_LOG(LS_WARNING) << "AudioNetworkAdaptor StartDebugDump: the debug dump writes nothing "
                         "into the file";
  debug_dump_writer_ = std::make_unique<DebugDumpWriter>();
}

void AudioNetworkAdaptorImpl::StopDebugDump() { debug_dump_writer_.reset(); }

template <typename T>
void AudioNetworkAdaptorImpl::UpdateMetric(std::optional<T> NetworkMetrics::*field, T value) {
  last_metrics_.*field = value;
  if (debug_dump_writer_)
    debug_dump_writer_->DumpNetworkMetrics(last_metrics_, rtc::TimeMillis());
  // The controllers hear of the one new observation only.
  NetworkMetrics metrics;
  metrics.*field = value;
  for (Controller* controller : controller_manager_->GetControllers())
    controller->UpdateNetworkMetrics(metrics);
}

}  // namespace webrtc
