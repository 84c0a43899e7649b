#include "webrtc/modules/pacing/rtp_module_router.h"

#include <algorithm>

#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/rtc_base/timeutils.h"

namespace webrtc {

RtpModuleRouter::RtpModuleRouter() : last_remb_time_ms_(rtc::TimeMillis()) {}

RtpModuleRouter::~RtpModuleRouter() = default;

void RtpModuleRouter::AddSendRtpModule(RoutedRtpModule* module) {
  rtc::CritScope cs(&modules_lock_);
  if (send_modules_.empty() && !receive_modules_.empty()) receive_modules_.front()->SetREMBStatus(false);
  if (module->RtxSendStatus() & RoutedRtpModule::kRtxRedundantPayloads) {
    if (!send_modules_.empty()) send_modules_.front()->SetREMBStatus(false);
    send_modules_.push_front(module);
    module->SetREMBStatus(true);
  } else {
    if (send_modules_.empty()) module->SetREMBStatus(true);
    send_modules_.push_back(module);
  }
}

void RtpModuleRouter::RemoveSendRtpModule(RoutedRtpModule* module) {
  rtc::CritScope cs(&modules_lock_);
  send_modules_.remove(module);
  module->SetREMBStatus(false);
  EnableRembForPreferredModule();
}

void RtpModuleRouter::AddReceiveRtpModule(RoutedRtpModule* module) {
  rtc::CritScope cs(&modules_lock_);
  if (send_modules_.empty() && receive_modules_.empty()) module->SetREMBStatus(true);
  receive_modules_.push_back(module);
}

void RtpModuleRouter::RemoveReceiveRtpModule(RoutedRtpModule* module) {
  rtc::CritScope cs(&modules_lock_);
  receive_modules_.erase(std::remove(receive_modules_.begin(), receive_modules_.end(), module),
                         receive_modules_.end());
  if (send_modules_.empty()) {
    module->SetREMBStatus(false);
    if (!receive_modules_.empty()) receive_modules_.front()->SetREMBStatus(true);
  }
}

void RtpModuleRouter::EnableRembForPreferredModule() {
  if (!send_modules_.empty()) {
    send_modules_.front()->SetREMBStatus(true);
  } else if (!receive_modules_.empty()) {
    receive_modules_.front()->SetREMBStatus(true);
  }
}

bool RtpModuleRouter::TimeToSendPacket(uint32_t ssrc, uint16_t sequence_number, int64_t capture_time_ms,
                                       bool retransmission, const PacedPacketInfo& pacing_info) {
  rtc::CritScope cs(&modules_lock_);
  for (RoutedRtpModule* module : send_modules_) {
    if (!module->SendingMedia()) continue;
    if (module->SSRC() == ssrc || module->FlexfecSsrc() == ssrc)
      return module->TimeToSendPacket(ssrc, sequence_number, capture_time_ms, retransmission, pacing_info);
  }
  // The stream is gone: the pacer drops the packet as sent rather than retrying it forever.
  return true;
}

size_t RtpModuleRouter::TimeToSendPadding(size_t bytes, const PacedPacketInfo& pacing_info) {
  rtc::CritScope cs(&modules_lock_);
  size_t total_sent = 0;
  for (RoutedRtpModule* module : send_modules_) {
    if (total_sent >= bytes) break;
    if (!module->SendingMedia() || !module->HasBweExtensions()) continue;
    total_sent += module->TimeToSendPadding(bytes - total_sent, pacing_info);
  }
  return total_sent;
}

uint16_t RtpModuleRouter::AllocateSequenceNumber() {
  uint16_t current = transport_seq_.load(std::memory_order_relaxed);
  uint16_t next;
  do {
    next = static_cast<uint16_t>(current + 1);
  } while (!transport_seq_.compare_exchange_weak(current, next, std::memory_order_relaxed));
  return next;
}

void RtpModuleRouter::OnReceiveBitrateChanged(const std::vector<uint32_t>& ssrcs, uint32_t bitrate_bps) {
  const int64_t now_ms = rtc::TimeMillis();
  {
    rtc::CritScope cs(&remb_lock_);
    if (last_send_bitrate_bps_ > 0) {
      int64_t new_remb_total = static_cast<int64_t>(last_send_bitrate_bps_) - bitrate_bps_ + bitrate_bps;
      if (new_remb_total < static_cast<int64_t>(last_send_bitrate_bps_) * kSendThresholdPercent / 100)
        last_remb_time_ms_ = now_ms - kRembSendIntervalMs;
    }
    bitrate_bps_ = bitrate_bps;
    if (now_ms - last_remb_time_ms_ < kRembSendIntervalMs) return;
    last_remb_time_ms_ = now_ms;
    last_send_bitrate_bps_ = bitrate_bps;
  }
  SendRemb(bitrate_bps, ssrcs);
}

bool RtpModuleRouter::SendRemb(uint32_t bitrate_bps, const std::vector<uint32_t>& ssrcs) {
  rtc::CritScope cs(&modules_lock_);
  RoutedRtpModule* module = !send_modules_.empty()      ? send_modules_.front()
                            : !receive_modules_.empty() ? receive_modules_.front()
                                                        : nullptr;
  if (!module) return false;
  module->SetREMBData(bitrate_bps, ssrcs);
  return true;
}

bool RtpModuleRouter::SendTransportFeedback(rtcp::TransportFeedback* packet) {
  rtc::CritScope cs(&modules_lock_);
  for (RoutedRtpModule* module : send_modules_) {
    packet->SetSenderSsrc(module->SSRC());
    if (module->SendFeedbackPacket(*packet)) return true;
  }
  for (RoutedRtpModule* module : receive_modules_) {
    packet->SetSenderSsrc(module->SSRC());
    if (module->SendFeedbackPacket(*packet)) return true;
  }
  return false;
}

}  // namespace webrtc
