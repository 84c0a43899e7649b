// Drives the send and receive statistics proxies with callback sequences,
// values and clock steps taken from the input, takes snapshots in between
// and ends with their end-of-stream reports; all of it must stay clean under
// AddressSanitizer and UndefinedBehaviorSanitizer (no overflow, no division
// by zero).

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "test/support/fuzz_reader.h"
#include "webrtc/system_wrappers/include/metrics.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"
#include "webrtc/video/receive_statistics_proxy.h"
#include "webrtc/video/send_statistics_proxy.h"

namespace webrtc {
namespace {

// Decodes the input as a list of operations on two statistics proxies that share one simulated
// clock. The first bytes choose the clock's start and the configurations; after that each round
// reads an operation byte, whose top bit decides whether the send proxy or the receive proxy is
// called. Values go in over the full range of their types, so the proxies must cope with negative
// sizes, huge counters and totals that fall. Time passes only through two of the receive-side
// operations, and both proxies see it. Destroying a proxy triggers its final reports, in mid-run
// and at the end.
StreamDataCounters Counters(kiv_test::FuzzReader* in) {
  StreamDataCounters counters;
  counters.first_packet_time_ms = in->Value<int64_t>();
  counters.transmitted.header_bytes = in->Value<uint32_t>();
  counters.transmitted.payload_bytes = in->Value<uint32_t>();
  counters.transmitted.padding_bytes = in->Value<uint16_t>();
  counters.transmitted.packets = in->Value<uint32_t>();
  counters.retransmitted.payload_bytes = in->Value<uint32_t>();
  counters.fec.payload_bytes = in->Value<uint32_t>();
  return counters;
}

// The cast to int8_t makes bytes from 128 up negative, so 255 becomes -1 and step counts below
// zero are tried as well.
SendStatisticsProxy::AdaptationSteps Steps(kiv_test::FuzzReader* in) {
  SendStatisticsProxy::AdaptationSteps steps;
  steps.resolution = static_cast<int8_t>(in->Byte());
  steps.framerate = static_cast<int8_t>(in->Byte());
  return steps;
}

// Makes one call on the send proxy. Callers pass operation bytes from 128 to 255, which the modulo
// spreads evenly, eight byte values to each of the 16 cases.
void SendOperation(uint8_t op, kiv_test::FuzzReader* in, SendStatisticsProxy* proxy) {
  // 1 to 3, 11, 12 and 21 must match the send configuration in LLVMFuzzerTestOneInput; 99 is in no
  // configuration, so calls for an unknown stream are covered too.
  const uint32_t ssrcs[] = {1, 2, 3, 11, 12, 21, 99};
  // This byte is read for every operation, even those that ignore the SSRC. A selector of 12 gives
  // 12 % 7 = 5 and so SSRC 21.
  const uint32_t ssrc = ssrcs[in->Byte() % 7];
  switch (op % 16) {
    case 0:
      proxy->OnIncomingFrame(in->Value<int32_t>(), in->Value<int32_t>());
      break;
    case 1: {
      SendStatisticsProxy::EncodedImageInfo image;
      image.encoded_width = in->Value<int32_t>();
      image.encoded_height = in->Value<int32_t>();
      image.timestamp = in->Value<uint32_t>();
      image.key_frame = in->Byte() & 1;
      image.qp = in->Value<int32_t>();
      image.bw_resolutions_disabled = in->Value<int32_t>();
      SendStatisticsProxy::CodecInfo info;
      info.codec_type = static_cast<VideoCodecType>(in->Byte() % 10);
      // The indices are not limited to the three configured streams, so negative and far too large
      // ones reach the proxy.
      info.simulcast_idx = in->Value<int32_t>();
      info.num_spatial_layers = in->Value<int32_t>();
      info.spatial_idx = in->Value<int32_t>();
      // The codec details are read from the input in either case, but about half of the selector
      // values pass a null pointer in their place.
      proxy->OnSendEncodedImage(image, in->Byte() & 1 ? &info : nullptr);
      break;
    }
    case 2:
      proxy->OnEncoderStatsUpdate(in->Value<uint32_t>(), in->Value<uint32_t>());
      break;
    case 3:
      proxy->OnEncoderReconfigured(in->Byte() & 1 ? SendStatisticsProxy::ContentType::kScreen
                                                  : SendStatisticsProxy::ContentType::kRealtimeVideo,
                                   in->Value<int32_t>());
      break;
    case 4:
      proxy->OnSuspendChange(in->Byte() & 1);
      break;
    case 5:
      proxy->SetAdaptationStats(Steps(in), Steps(in));
      break;
    case 6:
      proxy->OnCpuAdaptationChanged(Steps(in), Steps(in));
      break;
    case 7:
      proxy->OnQualityAdaptationChanged(Steps(in), Steps(in));
      break;
    case 8:
      proxy->OnEncodeTimeMeasured(in->Value<int32_t>(), in->Value<int32_t>());
      break;
    case 9:
      // A random 32-bit value would hardly ever be 0, so one bit of the input forces a target rate
      // of 0.
      proxy->OnSetEncoderTargetRate(in->Byte() & 1 ? 0 : in->Value<uint32_t>());
      break;
    case 10: {
      // Fields not set here keep the defaults of the type; only the loss count and the highest
      // sequence number vary.
      RtcpStatistics statistics;
      statistics.cumulative_lost = in->Value<uint32_t>();
      statistics.extended_highest_sequence_number = in->Value<uint32_t>();
      proxy->StatisticsUpdated(statistics, ssrc);
      break;
    }
    case 11: {
      RtcpPacketTypeCounter counter;
      counter.nack_packets = in->Value<uint32_t>();
      counter.nack_requests = in->Value<uint32_t>();
      counter.unique_nack_requests = in->Value<uint32_t>();
      proxy->RtcpPacketTypesCounterUpdated(ssrc, counter);
      break;
    }
    case 12:
      proxy->DataCountersUpdated(Counters(in), ssrc);
      break;
    case 13:
      proxy->SendSideDelayUpdated(in->Value<int32_t>(), in->Value<int32_t>(), ssrc);
      break;
    case 14:
      // The bitrate report that follows names the same SSRC, so it arrives for a stream that was
      // declared inactive just before.
      proxy->OnInactiveSsrc(ssrc);
      proxy->Notify(in->Value<uint32_t>(), in->Value<uint32_t>(), ssrc);
      break;
    case 15:
      proxy->GetStatsAndReset();
      // Formatting the snapshot runs the text output over whatever extreme values the earlier
      // operations left behind.
      proxy->GetStats().ToString(0);
      break;
  }
}

}  // namespace
}  // namespace webrtc

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace webrtc;
  // A function-local static is initialised once per process, so metrics are enabled on the first
  // input, before any proxy exists, and not again for later inputs.
  static const bool metrics_on = (metrics::Enable(), true);
  (void)metrics_on;
  kiv_test::FuzzReader in(data, size);
  // The cast comes before the multiplication because the product can exceed 32 bits: 4294967295 *
  // 1000 needs the 64-bit type.
  SimulatedClock clock(static_cast<int64_t>(in.Value<uint32_t>()) * 1000);
  ReceiveStatisticsProxy::Config config;
  config.remote_ssrc = 1;
  // Single input bits switch optional parts of the configuration, so the same operations run with
  // an RTX SSRC of 2 or 0 and with payload types that are set or -1.
  config.rtx_ssrc = in.Byte() & 1 ? 2 : 0;
  config.ulpfec_payload_type = in.Byte() & 1 ? 97 : -1;
  auto proxy = std::make_unique<ReceiveStatisticsProxy>(config, &clock);
  SendStatisticsProxy::Config send_config;
  // Three media streams but two RTX streams: the third one has no RTX partner. A change here also
  // belongs in the SSRC table of SendOperation.
  send_config.rtp.ssrcs = {1, 2, 3};
  send_config.rtp.rtx_ssrcs = {11, 12};
  send_config.rtp.flexfec_ssrc = 21;
  send_config.rtp.flexfec_payload_type = in.Byte() & 1 ? 100 : -1;
  send_config.payload_name = "VP8";
  auto send_proxy = std::make_unique<SendStatisticsProxy>(
      &clock, send_config, SendStatisticsProxy::ContentType::kRealtimeVideo);
  // For the receive proxy 1 is the remote SSRC, 2 is the RTX SSRC only if the input bit set it,
  // and 3 is never configured.
  const uint32_t ssrcs[] = {1, 2, 3};

  // Each round takes at least the operation byte, so the input length bounds the number of rounds.
  while (!in.empty()) {
    const uint8_t op = in.Byte();
    if (op >= 128) {
      SendOperation(op, &in, send_proxy.get());
      continue;
    }
    // Values 0 to 127 over 20 cases: the first eight cases are reached by seven byte values each,
    // the others by six.
    switch (op % 20) {
      case 0:
        // Short steps, up to about 65 seconds.
        clock.AdvanceTimeMilliseconds(in.Value<uint16_t>());
        break;
      case 1:
        // Long steps, up to 4294967295 ms or about 49 days, which make a counter close very many
        // intervals at once. Both step types are unsigned, so time never runs backwards.
        clock.AdvanceTimeMilliseconds(in.Value<uint32_t>());
        break;
      case 2:
        proxy->OnFrameCompleted(in.Byte() & 1, in.Value<uint32_t>(), in.Value<int64_t>());
        break;
      case 3: {
        TimingFigures figures;
        figures.decode_ms = in.Value<int32_t>();
        figures.max_decode_ms = in.Value<int32_t>();
        figures.current_delay_ms = in.Value<int32_t>();
        figures.target_delay_ms = in.Value<int32_t>();
        figures.jitter_buffer_ms = in.Value<int32_t>();
        figures.min_playout_delay_ms = in.Value<int32_t>();
        figures.render_delay_ms = in.Value<int32_t>();
        proxy->OnFrameBufferTimings(figures);
        break;
      }
      case 4: {
        // One byte serves as both flag and value: 41 is passed as QP 41, while 40 is passed as no
        // QP.
        const uint8_t qp = in.Byte();
        proxy->OnDecodedFrame(qp & 1 ? std::optional<uint8_t>(qp) : std::nullopt,
                              in.Byte() & 1 ? ReceiveStatisticsProxy::ContentType::kScreenshare
                                            : ReceiveStatisticsProxy::ContentType::kUnspecified);
        break;
      }
      case 5:
        proxy->OnDecodedFrameDelay(in.Value<int64_t>());
        break;
      case 6: {
        // The frame has no pixel buffer; only its two size values and its NTP time come from the
        // input.
        VideoFrame frame(nullptr, 0, 0, kVideoRotation_0, in.Value<int32_t>(), in.Value<int32_t>());
        frame.set_ntp_time_ms(in.Value<int64_t>());
        proxy->OnRenderedFrame(frame);
        break;
      }
      case 7:
        proxy->OnPreDecode(static_cast<VideoCodecType>(in.Byte() % 10), in.Value<int32_t>());
        break;
      case 8:
        proxy->OnSyncOffsetUpdated(in.Value<int64_t>(), in.Value<int32_t>(), in.Value<int32_t>(),
                                   in.Value<int32_t>(), in.Value<int32_t>(), in.Value<double>());
        break;
      case 9:
        // The arguments are fixed, so the input decides only when this call happens.
        proxy->OnIncomingRate(0, 0);
        break;
      case 10: {
        RtcpStatistics statistics;
        statistics.fraction_lost = in.Byte();
        statistics.cumulative_lost = in.Value<uint32_t>();
        statistics.extended_highest_sequence_number = in.Value<uint32_t>();
        statistics.jitter = in.Value<uint32_t>();
        proxy->StatisticsUpdated(statistics, ssrcs[in.Byte() % 3]);
        break;
      }
      case 11: {
        RtcpPacketTypeCounter counter;
        counter.first_packet_time_ms = in.Value<int64_t>();
        counter.nack_packets = in.Value<uint32_t>();
        counter.fir_packets = in.Value<uint32_t>();
        counter.pli_packets = in.Value<uint32_t>();
        counter.nack_requests = in.Value<uint32_t>();
        counter.unique_nack_requests = in.Value<uint32_t>();
        proxy->RtcpPacketTypesCounterUpdated(ssrcs[in.Byte() % 3], counter);
        break;
      }
      case 12:
        proxy->DataCountersUpdated(Counters(&in), ssrcs[in.Byte() % 3]);
        break;
      case 13:
        proxy->OnRttUpdate(in.Value<int64_t>(), in.Value<int64_t>());
        break;
      case 14:
        proxy->OnFrameCountsUpdated(in.Value<int32_t>(), in.Value<int32_t>());
        break;
      case 15:
        proxy->GetStats();
        break;
      case 16:
        proxy->GetStatsAndReset();
        break;
      case 17:
        proxy->OnDiscardedPacketsUpdated(in.Value<int32_t>());
        break;
      case 18:
        proxy->CNameChanged("peer", ssrcs[in.Byte() % 3]);
        break;
      // Replacing a proxy in mid-run lets its final reports see any state the input has built up,
      // and the operations after it start from empty statistics.
      case 19:
        // The reports, then fresh proxies on the same clock.
        proxy = std::make_unique<ReceiveStatisticsProxy>(config, &clock);
        // The new proxy is constructed before the assignment destroys the old one, so for a moment
        // both exist on the same clock.
        send_proxy = std::make_unique<SendStatisticsProxy>(
            &clock, send_config, SendStatisticsProxy::ContentType::kRealtimeVideo);
        break;
    }
  }
  // The proxies hold a pointer to the clock, so they are destroyed while it is still alive.
  proxy.reset();
  send_proxy.reset();
  return 0;
}
