// The SSRC reports of the legacy statistics: what the voice and video
// channels report of their send and receive streams, what the local audio
// tracks add, and the input sizes of the video senders' sources.

#include <cmath>
#include <string>

#include "webrtc/pc/statscollector.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/thread.h"

namespace webrtc {

namespace {

using Name = StatsReport::StatsValueName;

// The integer, 64-bit and float carriers are separate types so that the braced lists below stay
// checked by the compiler. Brace initialisation rejects narrowing, so an int64_t field listed
// under AddInts fails to build instead of losing its upper bits, while an int listed under
// AddInt64s simply widens.
struct IntValue {
  Name name;
  int value;
};
struct Int64Value {
  Name name;
  int64_t value;
};
struct FloatValue {
  Name name;
  float value;
};

// Adds one value per entry in list order, without looking at the numbers: zeros and negatives go
// into the report too. A source whose negative value means "unknown" has to go through
// AddIntIfNotNegative or its own test instead.
void AddInts(StatsReport* report, std::initializer_list<IntValue> values) {
  for (const IntValue& entry : values)
    report->AddInt(entry.name, entry.value);
}
void AddInt64s(StatsReport* report, std::initializer_list<Int64Value> values) {
  for (const Int64Value& entry : values)
    report->AddInt64(entry.name, entry.value);
}
void AddFloats(StatsReport* report, std::initializer_list<FloatValue> values) {
  for (const FloatValue& entry : values)
    report->AddFloat(entry.name, entry.value);
}
// Leaves the report alone when the source is below 0, so zero is reported and -1 is not. Skipping
// does not erase: a report lives on between refreshes and may already hold this value from an
// earlier writer, and then that older value stays. The local audio tracks depend on this to keep a
// sender's figure where their own is unknown.
void AddIntIfNotNegative(StatsReport* report, Name name, int value) {
  if (value >= 0)
    report->AddInt(name, value);
}

// The loss-recovery figures both receivers report, integers shown as floats.
template <class Info>
void AddLossRecoveryValues(const Info& info, StatsReport* report) {
  // The casts are required because a braced list does not accept an integer where a float member
  // is expected. A float holds whole numbers exactly up to 2^24 = 16777216; above that,
  // neighbouring counts can come out as the same value.
  AddFloats(report,
            {{StatsReport::kStatsValueNameBaseRate,
              static_cast<float>(info.base_rate)},
             {StatsReport::kStatsValueNameRetransRate,
              static_cast<float>(info.retrans_rate)},
             {StatsReport::kStatsValueNameFecRate,
              static_cast<float>(info.fec_rate)},
             {StatsReport::kStatsValueNameRecoverRate,
              static_cast<float>(info.recover_rate)},
             {StatsReport::kStatsValueNameBaseLoss,
              static_cast<float>(info.base_loss)},
             {StatsReport::kStatsValueNameAfterRetransLoss,
              static_cast<float>(info.after_retrans_loss)},
             {StatsReport::kStatsValueNameAllLoss,
              static_cast<float>(info.all_loss)}});
  AddInts(report, {{StatsReport::kStatsValueNameBaseMinIntervalMs,
                    info.base_min_interval_ms},
                   {StatsReport::kStatsValueNameBaseMaxIntervalMs,
                    info.base_max_interval_ms},
                   {StatsReport::kStatsValueNameStatisTotalCount,
                    info.statis_total_count}});
}

// A float that is not a number counts as below 0.
bool NotNegative(float value) {
  // Zero passes, so a likelihood of exactly 0 is still reported, while -1 and a quiet NaN are both
  // left out.
  return !std::isnan(value) && value >= 0;
}

// Writes the echo and noise figures for two callers: first the voice sender's ExtractStats, then
// UpdateReportFromAudioTrack, which may write to the same report in the same refresh. The second
// call replaces the values it writes and leaves those it skips. With a sender's deviation of 2019
// and a track's deviation of -1, for example, the report ends with 2019.
void SetAudioProcessingStats(StatsReport* report, bool typing_noise_detected,
                             int echo_return_loss,
                             int echo_return_loss_enhancement,
                             int echo_delay_median_ms, int echo_delay_std_ms,
                             float aec_quality_min,
                             float residual_echo_likelihood,
                             float residual_echo_likelihood_recent_max) {
  report->AddBoolean(StatsReport::kStatsValueNameTypingNoiseState,
                     typing_noise_detected);
  if (NotNegative(aec_quality_min))
    report->AddFloat(StatsReport::kStatsValueNameEchoCancellationQualityMin,
                     aec_quality_min);
  AddIntIfNotNegative(report,
                      StatsReport::kStatsValueNameEchoCancellationEchoDelayMedian,
                      echo_delay_median_ms);
  AddIntIfNotNegative(report,
                      StatsReport::kStatsValueNameEchoCancellationEchoDelayStdDev,
                      echo_delay_std_ms);
  // The two return losses are written whatever their sign, because a negative loss is a possible
  // reading and not a mark for "unknown". A sender that never set them reports its default of
  // -100, and a track's processor replaces the sender's numbers even with negative ones.
  AddInts(report,
          {{StatsReport::kStatsValueNameEchoCancellationReturnLoss,
            echo_return_loss},
           {StatsReport::kStatsValueNameEchoCancellationReturnLossEnhancement,
            echo_return_loss_enhancement}});
  if (NotNegative(residual_echo_likelihood))
    report->AddFloat(StatsReport::kStatsValueNameResidualEchoLikelihood,
                     residual_echo_likelihood);
  if (NotNegative(residual_echo_likelihood_recent_max))
    report->AddFloat(
        StatsReport::kStatsValueNameResidualEchoLikelihoodRecentMax,
        residual_echo_likelihood_recent_max);
}

// The ExtractStats overloads are chosen by the info type in ExtractMediaInfoList, and each gets a
// report that PrepareSsrcReport has already given its SSRC, track and transport. Here only the
// output level and the capture start time depend on their source; all other values are written
// even when they are 0, so an idle receiver still shows "0" for its bytes.
void ExtractStats(const cricket::VoiceReceiverInfo& info,
                  StatsReport* report) {
  report->AddString(StatsReport::kStatsValueNameCodecName, info.codec_name);
  AddInt64s(report,
            {{StatsReport::kStatsValueNameBytesReceived, info.bytes_rcvd},
             {StatsReport::kStatsValueNameBitrateReceived, info.bitrate_rcvd}});
  AddInts(report,
          {{StatsReport::kStatsValueNamePacketsReceived, info.packets_rcvd},
           {StatsReport::kStatsValueNamePacketsLost, info.packets_lost}});
  report->AddFloat(StatsReport::kStatsValueNamePacketsLostRate,
                   info.fraction_lost);
  AddInts(report,
          {{StatsReport::kStatsValueNamePacketsReceivedPerSecond,
            info.packets_rcvd_per_second},
           {StatsReport::kStatsValueNamePacketsLostPerSecond,
            info.packets_lost_per_second},
           {StatsReport::kStatsValueNameJitterReceived, info.jitter_ms},
           {StatsReport::kStatsValueNameJitterBufferMs, info.jitter_buffer_ms},
           {StatsReport::kStatsValueNamePreferredJitterBufferMs,
            info.jitter_buffer_preferred_ms},
           {StatsReport::kStatsValueNameCurrentDelayMs,
            info.delay_estimate_ms}});
  // An unset level is negative and adds no value, which keeps "no level known" apart from silence,
  // reported as 0.
  AddIntIfNotNegative(report, StatsReport::kStatsValueNameAudioOutputLevel,
                      info.audio_level);
  AddFloats(report,
            {{StatsReport::kStatsValueNameExpandRate, info.expand_rate},
             {StatsReport::kStatsValueNameSpeechExpandRate,
              info.speech_expand_rate},
             {StatsReport::kStatsValueNameSecondaryDecodedRate,
              info.secondary_decoded_rate},
             {StatsReport::kStatsValueNameAccelerateRate, info.accelerate_rate},
             {StatsReport::kStatsValueNamePreemptiveExpandRate,
              info.preemptive_expand_rate}});
  AddInts(report,
          {{StatsReport::kStatsValueNameCumulativeExpand,
            info.cumulative_expand},
           {StatsReport::kStatsValueNameStutterDuration, info.stutter_duration},
           {StatsReport::kStatsValueNameStutterCounts, info.stutter_count},
           {StatsReport::kStatsValueNameDecodingCTSG,
            info.decoding_calls_to_silence_generator},
           {StatsReport::kStatsValueNameDecodingCTN,
            info.decoding_calls_to_neteq},
           {StatsReport::kStatsValueNameDecodingNormal, info.decoding_normal},
           {StatsReport::kStatsValueNameDecodingPLC, info.decoding_plc},
           {StatsReport::kStatsValueNameDecodingCNG, info.decoding_cng},
           {StatsReport::kStatsValueNameDecodingPLCCNG, info.decoding_plc_cng},
           {StatsReport::kStatsValueNameDecodingMuted,
            info.decoding_muted_output}});
  // Tested by hand because the field is 64 bits wide and AddIntIfNotNegative takes an int. The
  // time is left out until it is known, so a reader must not expect it in each report.
  if (info.capture_start_ntp_time_ms >= 0)
    report->AddInt64(StatsReport::kStatsValueNameCaptureStartNtpTimeMs,
                     info.capture_start_ntp_time_ms);
  AddLossRecoveryValues(info, report);
  // Reduced to a flag: any non-zero source gives 1, so a source of 7 is reported as "1" and not as
  // a count.
  report->AddInt(StatsReport::kStatsValueNameNetEqJitterPeaksFound,
                 info.jitter_peaks_found ? 1 : 0);
  AddFloats(report, {{StatsReport::kStatsValueNameNetEqPacketLossRate,
                      info.neteq_packet_loss_rate},
                     {StatsReport::kStatsValueNameNetEqPacketDiscardRate,
                      info.neteq_packet_discard_rate}});
  AddInts(report,
          {{StatsReport::kStatsValueNameNetEqClockDriftPPM,
            info.clockdrift_ppm},
           {StatsReport::kStatsValueNameNetEqAddedZeroSamples,
            info.added_zero_samples},
           {StatsReport::kStatsValueNameNetEqMeanWaitingMs,
            info.mean_waiting_time_ms},
           {StatsReport::kStatsValueNameNetEqMedianWaitingMs,
            info.median_waiting_time_ms},
           {StatsReport::kStatsValueNameNetEqMinWaitingMs,
            info.min_waiting_time_ms},
           {StatsReport::kStatsValueNameNetEqMaxWaitingMs,
            info.max_waiting_time_ms},
           {StatsReport::kStatsValueNameAllAudioDownlinkDelay,
            info.all_audio_downlink_delay},
           {StatsReport::kStatsValueNameAudioReceiveQuality,
            info.audio_receive_quality}});
  report->AddStaticString(StatsReport::kStatsValueNameMediaType, "audio");
}

// Unlike the receivers, a voice sender leaves out most of its integer figures when they are
// negative. The byte count and the bit rates are written regardless, as are the loss fraction and
// the echo return losses.
void ExtractStats(const cricket::VoiceSenderInfo& info, StatsReport* report) {
  report->AddString(StatsReport::kStatsValueNameCodecName, info.codec_name);
  AddInt64s(report,
            {{StatsReport::kStatsValueNameBytesSent, info.bytes_sent},
             {StatsReport::kStatsValueNameBitrateSent, info.bitrate_sent},
             {StatsReport::kStatsValueNameMediaBitrateSent,
              info.media_bitrate_sent},
             {StatsReport::kStatsValueNamePaddingBitrateSent,
              info.padding_bitrate_sent}});
  // A negative round trip time means that none is known yet; 0 is a valid reading and is reported.
  if (info.rtt_ms >= 0)
    report->AddInt64(StatsReport::kStatsValueNameRtt, info.rtt_ms);
  report->AddFloat(StatsReport::kStatsValueNamePacketsLostRate,
                   info.fraction_lost);
  // These sources share one rule, so they are gathered first and filtered in the loop below.
  // Moving an entry to AddInts would make a -1 visible in the report. Note that the packet loss of
  // a voice receiver or a video stream is written without this test, so the same value name can be
  // absent in one kind of report and negative in another.
  const IntValue if_not_negative[] = {
      {StatsReport::kStatsValueNameAudioInputLevel, info.audio_level},
      {StatsReport::kStatsValueNameJitterReceived, info.jitter_ms},
      {StatsReport::kStatsValueNamePacketsLost, info.packets_lost},
      {StatsReport::kStatsValueNamePacketsSent, info.packets_sent},
      {StatsReport::kStatsValueNamePacketsSentPerSecond,
       info.packets_sent_per_second},
      {StatsReport::kStatsValueNamePacketsLostPerSecond,
       info.packets_lost_per_second},
      {StatsReport::kStatsValueNameAvgAudioDelay, info.avg_audio_delay},
      {StatsReport::kStatsValueNameMinAudioDelay, info.min_audio_delay},
      {StatsReport::kStatsValueNameMaxAudioDelay, info.max_audio_delay},
      {StatsReport::kStatsValueNameAllAudioUplinkDelay,
       info.all_audio_uplink_delay},
  };
  for (const IntValue& entry : if_not_negative)
    AddIntIfNotNegative(report, entry.name, entry.value);
  // These are the sender's own echo figures. If a local audio track is registered for this SSRC,
  // UpdateStatsFromExistingLocalAudioTracks writes over them later in the same refresh.
  SetAudioProcessingStats(report, info.typing_noise_detected,
                          info.echo_return_loss,
                          info.echo_return_loss_enhancement,
                          info.echo_delay_median_ms, info.echo_delay_std_ms,
                          info.aec_quality_min, info.residual_echo_likelihood,
                          info.residual_echo_likelihood_recent_max);
  report->AddStaticString(StatsReport::kStatsValueNameMediaType, "audio");
}

// A video receiver leaves out four values when their sources are unset: the capture start time,
// the two QP values and the average frame processing time. Everything else is written as it
// stands, zeros included.
void ExtractStats(const cricket::VideoReceiverInfo& info,
                  StatsReport* report) {
  report->AddString(StatsReport::kStatsValueNameCodecName, info.codec_name);
  report->AddString(StatsReport::kStatsValueNameCodecImplementationName,
                    info.decoder_implementation_name);
  AddInt64s(report,
            {{StatsReport::kStatsValueNameBytesReceived, info.bytes_rcvd},
             {StatsReport::kStatsValueNameBitrateReceived, info.bitrate_rcvd}});
  if (info.capture_start_ntp_time_ms >= 0)
    report->AddInt64(StatsReport::kStatsValueNameCaptureStartNtpTimeMs,
                     info.capture_start_ntp_time_ms);
  // The sum is optional, and the average is reported only together with it. Without a sum the
  // average would read as a real 0, so both stay out.
  if (info.qp_sum) {
    report->AddInt64(StatsReport::kStatsValueNameQpSum,
                     static_cast<int64_t>(*info.qp_sum));
    report->AddInt64(StatsReport::kStatsValueNameQpAverage, info.qp_average);
  }
  // Here 0 is what marks an unset duration, not a negative number, so a measured average of 0
  // cannot be told from none.
  if (info.frame_process_avg_duration != 0)
    report->AddInt64(StatsReport::kStatsValueNameFrameProcAvgDuration,
                     info.frame_process_avg_duration);
  AddInts(report,
          {{StatsReport::kStatsValueNameReceivedFrameIntervalMin,
            info.received_frame_interval_min},
           {StatsReport::kStatsValueNameReceivedFrameIntervalMax,
            info.received_frame_interval_max},
           {StatsReport::kStatsValueNameDecodeFrameIntervalMin,
            info.decode_frame_interval_min},
           {StatsReport::kStatsValueNameDecodeFrameIntervalMax,
            info.decode_frame_interval_max},
           {StatsReport::kStatsValueNameOutputFrameIntervalMin,
            info.output_frame_interval_min},
           {StatsReport::kStatsValueNameOutputFrameIntervalMax,
            info.output_frame_interval_max},
           {StatsReport::kStatsValueNameFramingDelay, info.framing_delay}});
  // Shared with the voice receiver through the template, which needs nothing but the same field
  // names in both info types.
  AddLossRecoveryValues(info, report);
  report->AddFloat(StatsReport::kStatsValueNamePacketsLostRate,
                   info.fraction_lost);
  AddInts(report,
          {{StatsReport::kStatsValueNameCurrentDelayMs, info.current_delay_ms},
           {StatsReport::kStatsValueNameDecodeMs, info.decode_ms},
           {StatsReport::kStatsValueNameFirsSent, info.firs_sent},
           {StatsReport::kStatsValueNameFrameHeightReceived, info.frame_height},
           {StatsReport::kStatsValueNameFrameWidthReceived, info.frame_width},
           {StatsReport::kStatsValueNameFrameRateDecoded,
            info.framerate_decoded},
           {StatsReport::kStatsValueNameFrameRateOutput, info.framerate_output},
           {StatsReport::kStatsValueNameFrameRateReceived, info.framerate_rcvd},
           {StatsReport::kStatsValueNameJitterBufferMs, info.jitter_buffer_ms},
           {StatsReport::kStatsValueNameMaxDecodeMs, info.max_decode_ms},
           {StatsReport::kStatsValueNameMinPlayoutDelayMs,
            info.min_playout_delay_ms},
           {StatsReport::kStatsValueNameNacksSent, info.nacks_sent},
           {StatsReport::kStatsValueNamePacketsLost, info.packets_lost},
           {StatsReport::kStatsValueNamePacketsReceived, info.packets_rcvd},
           {StatsReport::kStatsValueNamePacketsReceivedPerSecond,
            info.packets_rcvd_per_second},
           {StatsReport::kStatsValueNamePacketsLostPerSecond,
            info.packets_lost_per_second},
           {StatsReport::kStatsValueNamePlisSent, info.plis_sent},
           {StatsReport::kStatsValueNameRenderDelayMs, info.render_delay_ms},
           {StatsReport::kStatsValueNameTargetDelayMs, info.target_delay_ms},
           {StatsReport::kStatsValueNameFramesDecoded, info.frames_decoded},
           {StatsReport::kStatsValueNameSuspendedReceived,
            info.suspended_received}});
  report->AddStaticString(StatsReport::kStatsValueNameMediaType, "video");
}

// The send side of video leaves out the round trip time when it is negative and the QP pair when
// no sum is set; the remaining values are written on each refresh, zeros and negatives included.
void ExtractStats(const cricket::VideoSenderInfo& info, StatsReport* report) {
  report->AddString(StatsReport::kStatsValueNameCodecName, info.codec_name);
  AddInt64s(report,
            {{StatsReport::kStatsValueNameBytesSent, info.bytes_sent},
             {StatsReport::kStatsValueNameBitrateSent, info.bitrate_sent}});
  if (info.rtt_ms >= 0)
    report->AddInt64(StatsReport::kStatsValueNameRtt, info.rtt_ms);
  report->AddInt(StatsReport::kStatsValueNameFrameSentDelayMs,
                 info.frame_sent_delay_ms);
  report->AddString(StatsReport::kStatsValueNameCodecImplementationName,
                    info.encoder_implementation_name);
  // adapt_reason is a set of bits, so the two limits are tested separately and can both be true at
  // once. A sender with only the bandwidth bit reports "true" here and "false" for the CPU.
  report->AddBoolean(
      StatsReport::kStatsValueNameBandwidthLimitedResolution,
      (info.adapt_reason & cricket::VideoSenderInfo::ADAPTREASON_BANDWIDTH) !=
          0);
  report->AddBoolean(
      StatsReport::kStatsValueNameCpuLimitedResolution,
      (info.adapt_reason & cricket::VideoSenderInfo::ADAPTREASON_CPU) != 0);
  if (info.qp_sum) {
    // The sum goes in as a 32-bit int here, while the receiver's overload writes 64 bits. A source
    // of 2^32 + 5 is reported as 5, and the unit test's table for video senders expects that text.
    report->AddInt(StatsReport::kStatsValueNameQpSum,
                   static_cast<int>(*info.qp_sum));
    report->AddInt64(StatsReport::kStatsValueNameQpAverage, info.qp_average);
  }
  report->AddFloat(StatsReport::kStatsValueNamePacketsLostRate,
                   info.fraction_lost);
  AddInts(report,
          {{StatsReport::kStatsValueNameAdaptationChanges, info.adapt_changes},
           {StatsReport::kStatsValueNameAvgEncodeMs, info.avg_encode_ms},
           {StatsReport::kStatsValueNameEncodeUsagePercent,
            info.encode_usage_percent},
           {StatsReport::kStatsValueNameFirsReceived, info.firs_rcvd},
           {StatsReport::kStatsValueNameFrameHeightSent,
            info.send_frame_height},
           {StatsReport::kStatsValueNameFrameWidthSent, info.send_frame_width},
           {StatsReport::kStatsValueNameFrameRateInput, info.framerate_input},
           {StatsReport::kStatsValueNameFrameRateSent, info.framerate_sent},
           {StatsReport::kStatsValueNameNacksReceived, info.nacks_rcvd},
           {StatsReport::kStatsValueNamePacketsLost, info.packets_lost},
           {StatsReport::kStatsValueNamePacketsSent, info.packets_sent},
           {StatsReport::kStatsValueNamePacketsSentPerSecond,
            info.packets_sent_per_second},
           {StatsReport::kStatsValueNamePacketsLostPerSecond,
            info.packets_lost_per_second},
           {StatsReport::kStatsValueNamePlisReceived, info.plis_rcvd},
           {StatsReport::kStatsValueNameFramesEncoded, info.frames_encoded},
           {StatsReport::kStatsValueNameSuspendedFromBitrateSent,
            info.suspended_from_bitrate},
           {StatsReport::kStatsValueNameSuspendedFromSourceSent,
            info.suspended_from_source},
           {StatsReport::kStatsValueNameMediaCongestionAvoidanceVideoBitrate,
            info.mca_video_bitrate},
           {StatsReport::kStatsValueNameMediaCongestionAvoidanceNacksBitrate,
            info.mca_nacks_bitrate},
           {StatsReport::kStatsValueNameMediaCongestionAvoidanceFecBitrate,
            info.mca_fec_bitrate},
           {StatsReport::kStatsValueNameMediaCongestionAvoidanceTotalBitrate,
            info.mca_total_bitrate},
           {StatsReport::kStatsValueNameInputFrameIntervalMin,
            info.input_frame_interval_min},
           {StatsReport::kStatsValueNameInputFrameIntervalMax,
            info.input_frame_interval_max},
           {StatsReport::kStatsValueNameEncodeFrameIntervalMin,
            info.encode_frame_interval_min},
           {StatsReport::kStatsValueNameEncodeFrameIntervalMax,
            info.encode_frame_interval_max},
           {StatsReport::kStatsValueNameSentFrameIntervalMin,
            info.sent_frame_interval_min},
           {StatsReport::kStatsValueNameSentFrameIntervalMax,
            info.sent_frame_interval_max}});
  report->AddStaticString(StatsReport::kStatsValueNameMediaType, "video");
}

// Turns one list of stream infos into reports, one local report per info and a second one when the
// info carries remote statistics. The ExtractStats overloads live in an unnamed namespace, where
// argument-dependent lookup does not find them, so an overload for a new info type has to be
// declared above this template.
template <class Info>
void ExtractMediaInfoList(const std::vector<Info>& infos,
                          const StatsReport::Id& transport_id,
                          StatsCollector* collector,
                          StatsReport::Direction direction) {
  for (const Info& info : infos) {
    // An info to which no SSRC was added yields 0 here. It is then handled like any other SSRC,
    // and is reported only if the source knows a track for SSRC 0 or a report for it already
    // exists.
    const uint32_t ssrc = info.ssrc();
    // A null report means that no track uses the SSRC and none was reported before; the info is
    // then dropped. The remote part below is still looked at, with a lookup of its own, so an
    // unknown SSRC with remote statistics logs its warning twice.
    if (StatsReport* report =
            collector->PrepareSsrcReport(true, ssrc, transport_id, direction))
      ExtractStats(info, report);
    if (info.remote_stats.empty())
      continue;
    // The remote report gets its identity from PrepareSsrcReport and nothing more than a time from
    // the info. The time must be set after that call, which stamps the report with the refresh
    // time. Only the first remote entry counts: of the times 1234.5 and 9999.0 the report gets
    // 1234.5.
    if (StatsReport* remote =
            collector->PrepareSsrcReport(false, ssrc, transport_id, direction))
      remote->set_timestamp(info.remote_stats.front().timestamp);
  }
}

}  // namespace

// The order matters at the end: the local audio tracks look up the send reports that the senders
// have just made or renewed, and their fresher level and echo figures have to replace the
// senders'. Run first, the track update would find no report on the first refresh and log an error
// for each registered track.
void StatsCollector::ExtractVoiceReports(const cricket::VoiceMediaInfo& info,
                                         const StatsReport::Id& transport_id) {
  ExtractMediaInfoList(info.receivers, transport_id, this,
                       StatsReport::kReceive);
  ExtractMediaInfoList(info.senders, transport_id, this, StatsReport::kSend);
  UpdateStatsFromExistingLocalAudioTracks();
}

// The same two steps as for voice, without a track update. The input size of a video source comes
// from ExtractSenderInfo, which walks the senders and not this info.
void StatsCollector::ExtractVideoReports(const cricket::VideoMediaInfo& info,
                                         const StatsReport::Id& transport_id) {
  ExtractMediaInfoList(info.receivers, transport_id, this,
                       StatsReport::kReceive);
  ExtractMediaInfoList(info.senders, transport_id, this, StatsReport::kSend);
}

// Asks the source for the track behind an SSRC, in the table that fits the direction: a sending
// SSRC belongs to a local track, a receiving one to a remote track. Failure is logged on each
// lookup, also when the caller goes on with an older report.
bool StatsCollector::GetTrackIdBySsrc(uint32_t ssrc, std::string* track_id,
                                      StatsReport::Direction direction) {
  if (direction == StatsReport::kSend) {
    if (!source_->GetLocalTrackIdBySsrc(ssrc, track_id)) {
      RTC_LOG(LS_WARNING) << "The SSRC " << ssrc
                          << " is not associated with a sending track";
      return false;
    }
    return true;
  }
  if (!source_->GetRemoteTrackIdBySsrc(ssrc, track_id)) {
    RTC_LOG(LS_WARNING) << "The SSRC " << ssrc
                        << " is not associated with a receiving track";
    return false;
  }
  return true;
}

// Finds or makes the report of one SSRC and renews its time and identity. The track is looked up
// before anything is inserted, so that an SSRC without a track leaves no empty report behind. The
// result is null only when there is neither a track nor an earlier report, and callers must test
// for it.
StatsReport* StatsCollector::PrepareSsrcReport(
    bool local, uint32_t ssrc, const StatsReport::Id& transport_id,
    StatsReport::Direction direction) {
  // The type and the direction are part of the id, so one SSRC can have up to four reports: local
  // and remote, each for sending and receiving. SSRC 201, remote and sending, becomes
  // "remoteSsrc_201_send".
  const StatsReport::Id id = StatsReport::NewIdWithDirection(
      local ? StatsReport::kStatsReportTypeSsrc
            : StatsReport::kStatsReportTypeRemoteSsrc,
      std::to_string(ssrc), direction);
  StatsReport* report = reports_.Find(id);

  std::string track_id;
  if (!GetTrackIdBySsrc(ssrc, &track_id, direction)) {
    // No report for an SSRC that no track uses; one made before keeps the
    // track it named.
    if (!report)
      return nullptr;
    // The old track name is copied into the local string here, because the same value is written
    // again below; without the copy the report would lose the name it had.
    if (const StatsReport::Value* value =
            report->FindValue(StatsReport::kStatsValueNameTrackId))
      track_id = value->ToString();
  }
  if (!report)
    report = reports_.InsertNew(id);

  report->set_timestamp(last_refresh_time_);
  // An SSRC is an unsigned 32-bit number, so it is stored as 64 bits: 4294967295 would turn
  // negative as an int.
  report->AddInt64(StatsReport::kStatsValueNameSsrc, ssrc);
  report->AddString(StatsReport::kStatsValueNameTrackId, track_id);
  report->AddId(StatsReport::kStatsValueNameTransportId, transport_id);
  return report;
}

// Refreshes the send reports from the registered local audio tracks, given as pairs of track and
// SSRC. It makes no reports itself, so the senders have to be extracted first. One SSRC may be
// registered for several tracks; the report's track id decides which of them may write to it.
void StatsCollector::UpdateStatsFromExistingLocalAudioTracks() {
  for (const auto& entry : local_audio_tracks_) {
    AudioTrackInterface* track = entry.first;
    const uint32_t ssrc = entry.second;
    StatsReport* report = reports_.Find(StatsReport::NewIdWithDirection(
        StatsReport::kStatsReportTypeSsrc, std::to_string(ssrc),
        StatsReport::kSend));
    // A registered track whose SSRC has no send report is logged and passed over, and the loop
    // goes on with the other tracks.
    if (!report) {
      RTC_LOG(LS_ERROR) << "Stats report does not exist for ssrc " << ssrc;
      continue;
    }
    const StatsReport::Value* track_id =
        report->FindValue(StatsReport::kStatsValueNameTrackId);
    // Without this test, two tracks registered under one SSRC would overwrite each other's figures
    // in the same report. A mismatch is an expected case and is not logged.
    if (!track_id || track_id->ToString() != track->id())
      continue;
    // The report may stem from an earlier refresh, if the channel no longer lists this sender, so
    // the time is renewed here as well.
    report->set_timestamp(last_refresh_time_);
    UpdateReportFromAudioTrack(track, report);
  }
}

// Overlays the track's own measurements on a report that normally holds the sender's already.
// Whatever the track cannot supply is skipped, and the sender's value remains.
void StatsCollector::UpdateReportFromAudioTrack(AudioTrackInterface* track,
                                                StatsReport* report) {
  int signal_level = 0;
  // If the track has no level to give, signal_level must not be used: writing its initial 0 would
  // replace the sender's level with false silence.
  if (track->GetSignalLevel(&signal_level))
    report->AddInt(StatsReport::kStatsValueNameAudioInputLevel, signal_level);
  rtc::scoped_refptr<AudioProcessorInterface> processor =
      track->GetAudioProcessor();
  // A track may come without an audio processor; its level has been written by then, and the echo
  // figures stay those of the sender.
  if (!processor)
    return;
  AudioProcessorInterface::AudioProcessorStats stats;
  processor->GetStats(&stats);
  SetAudioProcessingStats(report, stats.typing_noise_detected,
                          stats.echo_return_loss,
                          stats.echo_return_loss_enhancement,
                          stats.echo_delay_median_ms, stats.echo_delay_std_ms,
                          stats.aec_quality_min, stats.residual_echo_likelihood,
                          stats.residual_echo_likelihood_recent_max);
  // This figure comes only from a track's processor, as the voice sender's extraction has no such
  // value. It is written without a test for negative numbers.
  report->AddFloat(StatsReport::kStatsValueNameAecDivergentFilterFraction,
                   stats.aec_divergent_filter_fraction);
}

// Adds the width and height that a video sender's source delivers to the send report of its SSRC.
// It goes by the RTP senders of the source and not by the channel's info, so it works for an SSRC
// the channel has not reported.
void StatsCollector::ExtractSenderInfo() {
  for (const auto& sender : source_->GetSenders()) {
    // An SSRC of 0 marks a sender that has none yet; without the test, all such senders would
    // share one report under SSRC 0.
    if (sender->ssrc() == 0)
      continue;
    rtc::scoped_refptr<MediaStreamTrackInterface> track = sender->track();
    // The kind must be checked before the cast below, which does no check at run time: an audio
    // track treated as a video track would be undefined behaviour.
    if (!track || track->kind() != MediaStreamTrackInterface::kVideoKind)
      continue;
    auto* video_track = static_cast<VideoTrackInterface*>(track.get());
    VideoTrackSourceInterface* source = video_track->GetSource();
    VideoTrackSourceInterface::Stats stats;
    // The source may be absent or may not know its size. Either way the sender is passed over
    // before a report is looked up, so no empty report appears.
    if (!source || !source->GetStats(&stats))
      continue;
    // This bypasses PrepareSsrcReport. A report newly made here therefore has no SSRC, track or
    // transport value and its time is not set; an existing one merely gains the two sizes.
    StatsReport* report = reports_.FindOrAddNew(StatsReport::NewIdWithDirection(
        StatsReport::kStatsReportTypeSsrc, std::to_string(sender->ssrc()),
        StatsReport::kSend));
    report->AddInt(StatsReport::kStatsValueNameFrameWidthInput,
                   stats.input_width);
    report->AddInt(StatsReport::kStatsValueNameFrameHeightInput,
                   stats.input_height);
  }
}

}  // namespace webrtc
