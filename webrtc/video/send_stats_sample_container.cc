/*
 * Turns the samples gathered during one reporting period of a send stream into histogram entries
 * and log lines. Other code fills the counters; SetByteTotals feeds running byte totals into the
 * rate counters, and Report reads everything once at the end of the period. The stats passed at
 * construction are the baseline: totals that run over the whole stream are measured against them,
 * so a period reports only its own share. Figures are held back until enough samples, intervals or
 * time stand behind them, with -1 as the internal mark for "not enough".
 */
#include "webrtc/video/send_stats_sample_container.h"

#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/metrics.h"

// Each site keeps one histogram handle per prefix: index 0 for real-time
// video, 1 for screen share.
#define SEND_HISTOGRAM_COUNTS_500(index, name, sample) \
  RTC_HISTOGRAMS_COMMON(index, name, sample, RTC_HISTOGRAM_COUNTS_500(name, sample))

namespace webrtc {
namespace {

// Applies to counters fed one sample at a time, such as frame sizes, encode times and QP.
constexpr int64_t kMinRequiredMetricsSamples = 200;
// Serves two purposes: the shortest run time for the time-based figures, and the minimum count for
// the paused time counter, whose count is in milliseconds.
constexpr int64_t kMinRunTimeMs = 10000;
// This and the next limit count finished intervals of a rate counter, not frames or packets.
constexpr int64_t kMinRequiredPeriodicSamples = 6;
constexpr int64_t kMinRequiredBitrateSamples = 7;
// index() compares the whole prefix with this string, so the creator of a screen share container
// must pass exactly this text, final dot included.
constexpr char kScreensharePrefix[] = "WebRTC.Video.Screenshare.";

int64_t TransmittedTotal(const StreamDataCounters& c) { return c.transmitted.TotalBytes(); }

}  // namespace

// Rounds to the nearest whole number by adding half the count before dividing: sum 7 over 2
// samples gives (7 + 1) / 2 = 4. The check for 0 keeps a min_required of 0 from dividing by zero.
int SendStatsSampleContainer::SampleCounter::Avg(int64_t min_required) const {
  if (count < min_required || count == 0) return -1;
  return static_cast<int>((sum + count / 2) / count);
}

// sum holds the number of true samples, and the multiplier sets the unit, 100 for percent. Adding
// 0.5 before the cast rounds to nearest: 2 of 3 gives 66.67 + 0.5, cut to 67.
int SendStatsSampleContainer::BoolSampleCounter::Fraction(int64_t min_required,
                                                          float multiplier) const {
  if (count < min_required || count == 0) return -1;
  return static_cast<int>(static_cast<float>(sum) * multiplier / static_cast<float>(count) + 0.5f);
}

// A start_ms of -1 means the timer is not running, so a second Stop adds nothing. total_ms keeps
// growing over several runs: 1000 to 4000 and then 6000 to 7000 add up to 4000 ms.
void SendStatsSampleContainer::AdaptationTimer::Stop(int64_t now_ms) {
  if (start_ms == -1) return;
  total_ms += now_ms - start_ms;
  start_ms = -1;
}

// The first event only records its time, since an interval needs two. Events at 1000, 1030 and
// 1080 add samples of 30 and 50. A last_ms of 0 stands for "no event yet".
void SendStatsSampleContainer::IntervalAggregate::Event(int64_t now_ms) {
  if (last_ms != 0) {
    const int64_t interval_ms = now_ms - last_ms;
    // The counter takes 32-bit samples, so a longer gap is capped instead of wrapping into a
    // wrong, possibly negative, value.
    counter.Add(interval_ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(interval_ms));
  }
  last_ms = now_ms;
}

SendStatsSampleContainer::SendStatsSampleContainer(const std::string& prefix,
                                                   const VideoSendStreamStats& start_stats,
                                                   const Clock* clock)
    : prefix(prefix),
      clock(clock),
      input_frame_rate_tracker(clock),
      input_fps_counter(clock, nullptr, true),
      sent_fps_counter(clock, nullptr, true),
      total_byte_counter(clock, nullptr, true),
      media_byte_counter(clock, nullptr, true),
      rtx_byte_counter(clock, nullptr, true),
      padding_byte_counter(clock, nullptr, true),
      retransmit_byte_counter(clock, nullptr, true),
      fec_byte_counter(clock, nullptr, true),
      start_stats(start_stats) {
  // Gives every rate counter the bytes each SSRC had already sent as its previous total. Without
  // this the first interval of a later period would count the whole stream so far as if sent
  // within it.
  for (const auto& it : start_stats.substreams) SetByteTotals(it.second, it.first, true);
}

// Takes running totals per SSRC, not increments. With previous set they become the starting point,
// otherwise the newest reading. Both cases go through the same expressions, so a baseline is
// always comparable with the readings that follow it.
void SendStatsSampleContainer::SetByteTotals(const SubstreamStats& substream, uint32_t ssrc,
                                             bool previous) {
  const StreamDataCounters& c = substream.rtp_stats;
  auto set = [&](AccumulatedRateIntervalCounter* counter, int64_t total) {
    if (previous) {
      counter->SetPreviousTotal(total, ssrc);
    } else {
      counter->SetTotal(total, ssrc);
    }
  };
  set(&total_byte_counter, TransmittedTotal(c));
  set(&padding_byte_counter, c.transmitted.padding_bytes);
  set(&retransmit_byte_counter, c.retransmitted.TotalBytes());
  set(&fec_byte_counter, c.fec.TotalBytes());
  // An RTX substream counts towards the RTX rate and any other towards the media rate, while the
  // four counters above take both kinds. The media difference is taken in signed 64 bits because
  // it can be negative: 1100 sent, 30000 retransmitted and 100 FEC bytes give -29000, which
  // unsigned arithmetic would wrap.
  if (substream.is_rtx) {
    set(&rtx_byte_counter, TransmittedTotal(c));
  } else {
    set(&media_byte_counter, static_cast<int64_t>(c.transmitted.payload_bytes) -
                                 static_cast<int64_t>(c.retransmitted.payload_bytes) -
                                 static_cast<int64_t>(c.fec.payload_bytes));
  }
}

// Picks the handle slot at each histogram site. The two prefixes need separate slots because a
// site keeps the handle of the first name it sees.
int SendStatsSampleContainer::index() const { return prefix == kScreensharePrefix ? 1 : 0; }

// The interval average is in bytes per second; times 8 and over 1000 is the same as over 125, so
// 10000 gives 80 kbps. The division cuts off, so 10100 gives 80 as well. The log line carries bits
// per second, and with too few intervals nothing is logged.
int SendStatsSampleContainer::BitrateKbps(const char* log_text,
                                          const AccumulatedRateIntervalCounter& counter) const {
  const IntervalStats stats = counter.GetStats();
  if (stats.num_samples < kMinRequiredBitrateSamples) return -1;
  RTC_LOG(LS_INFO) << prefix << log_text << stats.ToStringWithMultiplier(8);
  return stats.average / 125;
}

// Meant to run once, at the end of a period: it stops the adaptation timers, so it changes the
// container as well as reading it. current_stats must come from the same stream as start_stats,
// since the counts per period are differences between the two.
void SendStatsSampleContainer::Report(const SendStatsRtpConfig& rtp_config,
                                      const VideoSendStreamStats& current_stats) {
  const int i = index();
  const int in_width = input_width_counter.Avg(kMinRequiredMetricsSamples);
  const int in_height = input_height_counter.Avg(kMinRequiredMetricsSamples);
  // Only the width is checked, for both lines, so width and height must be sampled in pairs.
  if (in_width != -1) {
    RTC_HISTOGRAMS_COUNTS_10000(i, prefix + "InputWidthInPixels", in_width);
    RTC_HISTOGRAMS_COUNTS_10000(i, prefix + "InputHeightInPixels", in_height);
    RTC_LOG(LS_INFO) << prefix << "InputWidthInPixels " << in_width;
    RTC_LOG(LS_INFO) << prefix << "InputHeightInPixels " << in_height;
  }
  const IntervalStats input_fps = input_fps_counter.GetStats();
  if (input_fps.num_samples >= kMinRequiredPeriodicSamples) {
    RTC_HISTOGRAMS_COUNTS_100(i, prefix + "InputFramesPerSecond", input_fps.average);
    RTC_LOG(LS_INFO) << prefix << "InputFramesPerSecond, " << input_fps.ToString();
  }
  const int sent_width = sent_width_counter.Avg(kMinRequiredMetricsSamples);
  const int sent_height = sent_height_counter.Avg(kMinRequiredMetricsSamples);
  if (sent_width != -1) {
    RTC_HISTOGRAMS_COUNTS_10000(i, prefix + "SentWidthInPixels", sent_width);
    RTC_HISTOGRAMS_COUNTS_10000(i, prefix + "SentHeightInPixels", sent_height);
    RTC_LOG(LS_INFO) << prefix << "SentWidthInPixels " << sent_width;
    RTC_LOG(LS_INFO) << prefix << "SentHeightInPixels " << sent_height;
  }
  const IntervalStats sent_fps = sent_fps_counter.GetStats();
  if (sent_fps.num_samples >= kMinRequiredPeriodicSamples) {
    RTC_HISTOGRAMS_COUNTS_100(i, prefix + "SentFramesPerSecond", sent_fps.average);
    RTC_LOG(LS_INFO) << prefix << "SentFramesPerSecond, " << sent_fps.ToString();
  }
  const int encode_ms = encode_time_counter.Avg(kMinRequiredMetricsSamples);
  if (encode_ms != -1) {
    RTC_HISTOGRAMS_COUNTS_1000(i, prefix + "EncodeTimeInMs", encode_ms);
    RTC_LOG(LS_INFO) << prefix << "EncodeTimeInMs " << encode_ms;
  }
  const int key_frames_permille = key_frame_counter.Permille(kMinRequiredMetricsSamples);
  if (key_frames_permille != -1) {
    RTC_HISTOGRAMS_COUNTS_1000(i, prefix + "KeyFramesSentInPermille", key_frames_permille);
    RTC_LOG(LS_INFO) << prefix << "KeyFramesSentInPermille " << key_frames_permille;
  }
  const int quality_limited = quality_limited_frame_counter.Percent(kMinRequiredMetricsSamples);
  if (quality_limited != -1) {
    RTC_HISTOGRAMS_PERCENTAGE(i, prefix + "QualityLimitedResolutionInPercent", quality_limited);
    RTC_LOG(LS_INFO) << prefix << "QualityLimitedResolutionInPercent " << quality_limited;
  }
  const int downscales = quality_downscales_counter.Avg(kMinRequiredMetricsSamples);
  // The average, rounded to a whole number, is stored as an enumeration value, and 20 is the upper
  // bound that the values should stay below.
  if (downscales != -1) {
    RTC_HISTOGRAMS_ENUMERATION(i, prefix + "QualityLimitedResolutionDownscales", downscales, 20);
  }
  const int cpu_limited = cpu_limited_frame_counter.Percent(kMinRequiredMetricsSamples);
  if (cpu_limited != -1)
    RTC_HISTOGRAMS_PERCENTAGE(i, prefix + "CpuLimitedResolutionInPercent", cpu_limited);
  const int bw_limited = bw_limited_frame_counter.Percent(kMinRequiredMetricsSamples);
  if (bw_limited != -1)
    RTC_HISTOGRAMS_PERCENTAGE(i, prefix + "BandwidthLimitedResolutionInPercent", bw_limited);
  const int num_disabled = bw_resolutions_disabled_counter.Avg(kMinRequiredMetricsSamples);
  if (num_disabled != -1) {
    RTC_HISTOGRAMS_ENUMERATION(i, prefix + "BandwidthLimitedResolutionsDisabled", num_disabled,
                               10);
  }
  const int delay_ms = delay_counter.Avg(kMinRequiredMetricsSamples);
  if (delay_ms != -1) RTC_HISTOGRAMS_COUNTS_100000(i, prefix + "SendSideDelayInMs", delay_ms);
  const int max_delay_ms = max_delay_counter.Avg(kMinRequiredMetricsSamples);
  if (max_delay_ms != -1)
    RTC_HISTOGRAMS_COUNTS_100000(i, prefix + "SendSideDelayMaxInMs", max_delay_ms);

  // The key is the spatial index, or -1 for a stream that is not split into layers. Each codec has
  // its own counter under a key, so a stream that changed codec can report more than one average,
  // each needing its own 200 samples.
  for (const auto& it : qp_counters) {
    const int key = it.first;
    const int qp_vp8 = it.second.vp8.Avg(kMinRequiredMetricsSamples);
    if (qp_vp8 != -1) {
      // Written out as separate branches because each histogram name needs its own site; a name
      // built from the key at one site would send every layer to the first layer's histogram.
      if (key == -1) {
        RTC_HISTOGRAMS_COUNTS_200(i, prefix + "Encoded.Qp.Vp8", qp_vp8);
      } else if (key == 0) {
        RTC_HISTOGRAMS_COUNTS_200(i, prefix + "Encoded.Qp.Vp8.S0", qp_vp8);
      } else if (key == 1) {
        RTC_HISTOGRAMS_COUNTS_200(i, prefix + "Encoded.Qp.Vp8.S1", qp_vp8);
      } else if (key == 2) {
        RTC_HISTOGRAMS_COUNTS_200(i, prefix + "Encoded.Qp.Vp8.S2", qp_vp8);
      } else {
        // Each key is visited once, so this is logged once per report, however many samples there
        // were.
        RTC_LOG(LS_WARNING) << "QP stats not recorded for VP8 spatial idx " << key;
      }
    }
    const int qp_vp9 = it.second.vp9.Avg(kMinRequiredMetricsSamples);
    if (qp_vp9 != -1) {
      if (key == -1) {
        // VP9 QP values go up to 255, past the 200 that the VP8 histogram covers, so VP9 uses the
        // wider one.
        SEND_HISTOGRAM_COUNTS_500(i, prefix + "Encoded.Qp.Vp9", qp_vp9);
      } else if (key == 0) {
        SEND_HISTOGRAM_COUNTS_500(i, prefix + "Encoded.Qp.Vp9.S0", qp_vp9);
      } else if (key == 1) {
        SEND_HISTOGRAM_COUNTS_500(i, prefix + "Encoded.Qp.Vp9.S1", qp_vp9);
      } else if (key == 2) {
        SEND_HISTOGRAM_COUNTS_500(i, prefix + "Encoded.Qp.Vp9.S2", qp_vp9);
      } else {
        RTC_LOG(LS_WARNING) << "QP stats not recorded for VP9 spatial layer " << key;
      }
    }
    const int qp_h264 = it.second.h264.Avg(kMinRequiredMetricsSamples);
    // There is one H.264 name without a layer suffix, whatever the key.
    if (qp_h264 != -1) RTC_HISTOGRAMS_COUNTS_100(i, prefix + "Encoded.Qp.H264", qp_h264);
  }

  // Read once, so that all the time checks below use the same end of the period.
  const int64_t now_ms = clock->TimeInMilliseconds();
  if (first_rtp_stats_time_ms != -1) {
    // Adds the span still running. Without it a timer that was never paused would have a total of
    // 0, and no figure would be written.
    quality_adapt_timer.Stop(now_ms);
    if (quality_adapt_timer.total_ms >= kMinRunTimeMs) {
      // With at least 10000 ms on the timer the divisor is 10 or more, never 0. One change in 60 s
      // gives 1 x 60 / 60 = 1; in 61 s the integer division gives 0.
      const int64_t changes =
          static_cast<int64_t>(current_stats.quality_adapt_changes) - start_stats.quality_adapt_changes;
      RTC_HISTOGRAMS_COUNTS_100(i, prefix + "AdaptChangesPerMinute.Quality",
                                changes * 60 / (quality_adapt_timer.total_ms / 1000));
    }
    // The CPU timer has its own total, so either figure can be present without the other.
    cpu_adapt_timer.Stop(now_ms);
    if (cpu_adapt_timer.total_ms >= kMinRunTimeMs) {
      const int64_t changes =
          static_cast<int64_t>(current_stats.cpu_adapt_changes) - start_stats.cpu_adapt_changes;
      RTC_HISTOGRAMS_COUNTS_100(i, prefix + "AdaptChangesPerMinute.Cpu",
                                changes * 60 / (cpu_adapt_timer.total_ms / 1000));
    }
  }

  // Counted from the first RTCP statistics and not from the first RTP ones, so this block and the
  // pause block can pass or fail separately. The 10 s minimum also keeps elapsed_sec at 10 or more
  // for the divisions.
  if (first_rtcp_stats_time_ms != -1 && now_ms - first_rtcp_stats_time_ms >= kMinRunTimeMs) {
    const int64_t elapsed_sec = (now_ms - first_rtcp_stats_time_ms) / 1000;
    const int fraction_lost = report_block_stats.FractionLostInPercent();
    if (fraction_lost != -1) {
      RTC_HISTOGRAMS_PERCENTAGE(i, prefix + "SentPacketsLostInPercent", fraction_lost);
      RTC_LOG(LS_INFO) << prefix << "SentPacketsLostInPercent " << fraction_lost;
    }
    // The counters run over the stream's life: this period's share is what
    // they gained since the period started. 64 bits, so that counters that
    // went back give a negative share rather than a wrapped one.
    int64_t nack = 0, fir = 0, pli = 0, nack_requests = 0, unique_nack_requests = 0;
    for (uint32_t ssrc : rtp_config.ssrcs) {
      auto current = current_stats.substreams.find(ssrc);
      // An SSRC without a substream entry has had no update and adds nothing to the sums.
      if (current == current_stats.substreams.end()) continue;
      // Stays at zero for an SSRC that was not yet known when the period began, so its full count
      // belongs to this period.
      RtcpPacketTypeCounter start;
      auto started = start_stats.substreams.find(ssrc);
      if (started != start_stats.substreams.end()) start = started->second.rtcp_packet_type_counts;
      const RtcpPacketTypeCounter& c = current->second.rtcp_packet_type_counts;
      nack += int64_t{c.nack_packets} - start.nack_packets;
      fir += int64_t{c.fir_packets} - start.fir_packets;
      pli += int64_t{c.pli_packets} - start.pli_packets;
      nack_requests += int64_t{c.nack_requests} - start.nack_requests;
      unique_nack_requests += int64_t{c.unique_nack_requests} - start.unique_nack_requests;
    }
    // A gain of 60 NACK packets over 60 s gives 60 x 60 / 60 = 60 per minute. A gain of zero is
    // written too, so "none received" can be told from "too short to say".
    RTC_HISTOGRAMS_COUNTS_10000(i, prefix + "NackPacketsReceivedPerMinute",
                                nack * 60 / elapsed_sec);
    RTC_HISTOGRAMS_COUNTS_10000(i, prefix + "FirPacketsReceivedPerMinute", fir * 60 / elapsed_sec);
    RTC_HISTOGRAMS_COUNTS_10000(i, prefix + "PliPacketsReceivedPerMinute", pli * 60 / elapsed_sec);
    // The number of requests is the divisor of the percentage, so without a positive gain there is
    // no figure.
    if (nack_requests > 0) {
      RTC_HISTOGRAMS_PERCENTAGE(i, prefix + "UniqueNackRequestsReceivedInPercent",
                                RoundedPercent(unique_nack_requests, nack_requests));
    }
  }

  // Once RTP counters have been coming for 10 s the event count is written, even when it is 0.
  if (first_rtp_stats_time_ms != -1 && now_ms - first_rtp_stats_time_ms >= kMinRunTimeMs) {
    RTC_HISTOGRAMS_COUNTS_100(i, prefix + "NumberOfPauseEvents", num_pause_events);
    RTC_LOG(LS_INFO) << prefix << "NumberOfPauseEvents " << num_pause_events;
    // The samples are weighted by milliseconds, so the minimum here means 10 s of booked time.
    // Time since the last rate change may not be booked yet, so the event count can appear without
    // the percentage.
    const int paused_time_percent = paused_time_counter.Percent(kMinRunTimeMs);
    if (paused_time_percent != -1) {
      RTC_HISTOGRAMS_PERCENTAGE(i, prefix + "PausedTimeInPercent", paused_time_percent);
      RTC_LOG(LS_INFO) << prefix << "PausedTimeInPercent " << paused_time_percent;
    }
  }

  // One histogram site per name: a site caches the handle of its first name.
  const int total_kbps = BitrateKbps("BitrateSentInBps, ", total_byte_counter);
  if (total_kbps != -1) RTC_HISTOGRAMS_COUNTS_10000(i, prefix + "BitrateSentInKbps", total_kbps);
  const int media_kbps = BitrateKbps("MediaBitrateSentInBps, ", media_byte_counter);
  if (media_kbps != -1)
    RTC_HISTOGRAMS_COUNTS_10000(i, prefix + "MediaBitrateSentInKbps", media_kbps);
  const int padding_kbps = BitrateKbps("PaddingBitrateSentInBps, ", padding_byte_counter);
  if (padding_kbps != -1)
    RTC_HISTOGRAMS_COUNTS_10000(i, prefix + "PaddingBitrateSentInKbps", padding_kbps);
  const int retransmit_kbps =
      BitrateKbps("RetransmittedBitrateSentInBps, ", retransmit_byte_counter);
  if (retransmit_kbps != -1)
    RTC_HISTOGRAMS_COUNTS_10000(i, prefix + "RetransmittedBitrateSentInKbps", retransmit_kbps);
  // Does not go through BitrateKbps because too few RTX intervals has two meanings here. If the
  // total has enough intervals, the stream ran long enough and RTX was hardly used, so 0 is
  // written. If the total is short as well, nothing is.
  if (!rtp_config.rtx_ssrcs.empty()) {
    const IntervalStats rtx = rtx_byte_counter.GetStats();
    int rtx_bytes_per_sec = -1;
    if (rtx.num_samples >= kMinRequiredBitrateSamples) {
      rtx_bytes_per_sec = rtx.average;
      RTC_LOG(LS_INFO) << prefix << "RtxBitrateSentInBps, " << rtx.ToStringWithMultiplier(8);
    } else if (total_byte_counter.GetStats().num_samples >= kMinRequiredBitrateSamples) {
      rtx_bytes_per_sec = 0;  // RTX configured but unused.
    }
    if (rtx_bytes_per_sec != -1)
      RTC_HISTOGRAMS_COUNTS_10000(i, prefix + "RtxBitrateSentInKbps", rtx_bytes_per_sec / 125);
  }
  // A payload type of -1 means that kind of FEC is off. With both off the FEC rate is left out
  // rather than written as 0.
  if (rtp_config.flexfec_payload_type != -1 || rtp_config.ulpfec_red_payload_type != -1) {
    const int fec_kbps = BitrateKbps("FecBitrateSentInBps, ", fec_byte_counter);
    if (fec_kbps != -1) RTC_HISTOGRAMS_COUNTS_10000(i, prefix + "FecBitrateSentInKbps", fec_kbps);
  }
}

}  // namespace webrtc
