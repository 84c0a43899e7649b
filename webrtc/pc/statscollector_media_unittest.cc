/*
 * Drives the statistics collector through whole refreshes and compares the SSRC reports it leaves
 * with expected texts. The main test fills channel infos with recognisable numbers, gives them to
 * the fixture, maps their SSRCs to tracks in the scripted source and checks each report against a
 * value table. The other tests each take one rule apart: a channel that goes away during its read,
 * remote reports, SSRCs without a track, local audio tracks and the input size of video sources.
 * In each of them the source and the infos have to be in place before the refresh, because the
 * reports are built during it.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/pc/mediastreamtrack.h"
#include "webrtc/pc/scriptedrtpendpoints.h"
#include "webrtc/pc/statscollector_testsupport.h"
#include "webrtc/pc/videotrack.h"
#include "webrtc/pc/videotracksource.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {
namespace {

using Name = StatsReport::StatsValueName;
using StatsCollectorMediaTest = StatsCollectorFixture;

// Used for the expected and for the actual side, so that an absent value can be compared as text.
// It differs from the empty string on purpose: a codec name that was never set is present with the
// text "", while a skipped value is not there at all.
constexpr const char* kNone = "(none)";

// One value of an SSRC report: its text from the fully filled info and
// from the sparse one (negative or unset sources), kNone when absent.
struct ValueCase {
  // The name is the lookup key and also appears in the failure message, in its display form.
  Name name;
  const char* full;
  const char* sparse;
};

// Checks a report in both directions. Each row must be present with its text or absent as stated,
// and the final count catches values that the table does not know. A new value in the collector
// therefore fails here until it gets a row. For a full voice receiver that is 51 rows plus 3
// identity values, 54 in all.
void ExpectValues(const StatsReport* report, const std::vector<ValueCase>& cases,
                  bool full) {
  // A failed assertion leaves only this helper, not the test that called it, so the caller has to
  // look at the pointer again before using it.
  ASSERT_NE(report, nullptr);
  // The three identity values are in each report checked here but in no table; the test compares
  // them separately because they depend on the SSRC.
  size_t present = 3;  // "ssrc", "googTrackId", "transportId"
  for (const ValueCase& c : cases) {
    const char* expected = full ? c.full : c.sparse;
    const StatsReport::Value* value = report->FindValue(c.name);
    EXPECT_EQ(value ? value->ToString() : std::string(kNone), expected)
        << report->id()->ToString() << " "
        << StatsReport::Value::DisplayName(c.name);
    // Counts what was found and not what was expected, so the size check below fails only for
    // values outside the table; a wrong row has already been named above.
    if (value)
      ++present;
  }
  EXPECT_EQ(report->values().size(), present) << report->id()->ToString();
}

// A receiver with each reported field set. The integers run from 1001 to 1040 without a repeat, so
// two fields swapped in the collector show up as two wrong texts. The fractions are sums of powers
// of two, which a float holds exactly and which print without rounding, as in "0.125".
cricket::VoiceReceiverInfo FullVoiceReceiver() {
  cricket::VoiceReceiverInfo info;
  // Without this call the info would report under SSRC 0; the number also has to appear in the
  // source's remote tracks.
  info.add_ssrc(101);
  info.codec_name = "opus";
  info.bytes_rcvd = 1001;
  info.bitrate_rcvd = 1002;
  info.packets_rcvd = 1003;
  info.packets_lost = 1004;
  info.fraction_lost = 0.5f;
  info.packets_rcvd_per_second = 1005;
  info.packets_lost_per_second = 1006;
  info.jitter_ms = 1007;
  info.jitter_buffer_ms = 1008;
  info.jitter_buffer_preferred_ms = 1009;
  info.delay_estimate_ms = 1010;
  info.audio_level = 1011;
  info.expand_rate = 0.25f;
  info.speech_expand_rate = 0.125f;
  info.secondary_decoded_rate = 1.5f;
  info.accelerate_rate = 2.5f;
  info.preemptive_expand_rate = 3.5f;
  info.cumulative_expand = 1012;
  info.stutter_duration = 1013;
  info.stutter_count = 1014;
  info.decoding_calls_to_silence_generator = 1015;
  info.decoding_calls_to_neteq = 1016;
  info.decoding_normal = 1017;
  info.decoding_plc = 1018;
  info.decoding_cng = 1019;
  info.decoding_plc_cng = 1020;
  info.decoding_muted_output = 1021;
  info.capture_start_ntp_time_ms = 1022;
  // From here to all_loss the integers pass through a float on their way into the report. They are
  // small enough to be exact, so 1023 is still expected as "1023".
  info.base_rate = 1023;
  info.retrans_rate = 1024;
  info.fec_rate = 1025;
  info.recover_rate = 1026;
  info.base_loss = 1027;
  info.after_retrans_loss = 1028;
  info.all_loss = 1029;
  info.base_min_interval_ms = 1030;
  info.base_max_interval_ms = 1031;
  info.statis_total_count = 1032;
  // Deliberately neither 0 nor 1: the collector reduces it to a flag, and the table expects "1". A
  // value passed on unchanged would read "7".
  info.jitter_peaks_found = 7;
  info.neteq_packet_loss_rate = 4.5f;
  info.neteq_packet_discard_rate = 5.5f;
  info.clockdrift_ppm = 1033;
  info.added_zero_samples = 1034;
  info.mean_waiting_time_ms = 1035;
  info.median_waiting_time_ms = 1036;
  info.min_waiting_time_ms = 1037;
  info.max_waiting_time_ms = 1038;
  info.all_audio_downlink_delay = 1039;
  info.audio_receive_quality = 1040;
  return info;
}

// The expected texts of a voice receiver. The sparse column belongs to an info with nothing set
// but its SSRC, and shows that zeros are reported. Only the output level and the capture start
// time are absent there, which leaves 49 rows and 3 identity values, 52 in all.
const std::vector<ValueCase> kVoiceReceiverValues = {
    {StatsReport::kStatsValueNameCodecName, "opus", ""},
    {StatsReport::kStatsValueNameBytesReceived, "1001", "0"},
    {StatsReport::kStatsValueNameBitrateReceived, "1002", "0"},
    {StatsReport::kStatsValueNamePacketsReceived, "1003", "0"},
    {StatsReport::kStatsValueNamePacketsLost, "1004", "0"},
    {StatsReport::kStatsValueNamePacketsLostRate, "0.5", "0"},
    {StatsReport::kStatsValueNamePacketsReceivedPerSecond, "1005", "0"},
    {StatsReport::kStatsValueNamePacketsLostPerSecond, "1006", "0"},
    {StatsReport::kStatsValueNameJitterReceived, "1007", "0"},
    {StatsReport::kStatsValueNameJitterBufferMs, "1008", "0"},
    {StatsReport::kStatsValueNamePreferredJitterBufferMs, "1009", "0"},
    {StatsReport::kStatsValueNameCurrentDelayMs, "1010", "0"},
    {StatsReport::kStatsValueNameAudioOutputLevel, "1011", kNone},
    {StatsReport::kStatsValueNameExpandRate, "0.25", "0"},
    {StatsReport::kStatsValueNameSpeechExpandRate, "0.125", "0"},
    {StatsReport::kStatsValueNameSecondaryDecodedRate, "1.5", "0"},
    {StatsReport::kStatsValueNameAccelerateRate, "2.5", "0"},
    {StatsReport::kStatsValueNamePreemptiveExpandRate, "3.5", "0"},
    {StatsReport::kStatsValueNameCumulativeExpand, "1012", "0"},
    {StatsReport::kStatsValueNameStutterDuration, "1013", "0"},
    {StatsReport::kStatsValueNameStutterCounts, "1014", "0"},
    {StatsReport::kStatsValueNameDecodingCTSG, "1015", "0"},
    {StatsReport::kStatsValueNameDecodingCTN, "1016", "0"},
    {StatsReport::kStatsValueNameDecodingNormal, "1017", "0"},
    {StatsReport::kStatsValueNameDecodingPLC, "1018", "0"},
    {StatsReport::kStatsValueNameDecodingCNG, "1019", "0"},
    {StatsReport::kStatsValueNameDecodingPLCCNG, "1020", "0"},
    {StatsReport::kStatsValueNameDecodingMuted, "1021", "0"},
    {StatsReport::kStatsValueNameCaptureStartNtpTimeMs, "1022", kNone},
    {StatsReport::kStatsValueNameBaseRate, "1023", "0"},
    {StatsReport::kStatsValueNameRetransRate, "1024", "0"},
    {StatsReport::kStatsValueNameFecRate, "1025", "0"},
    {StatsReport::kStatsValueNameRecoverRate, "1026", "0"},
    {StatsReport::kStatsValueNameBaseLoss, "1027", "0"},
    {StatsReport::kStatsValueNameAfterRetransLoss, "1028", "0"},
    {StatsReport::kStatsValueNameAllLoss, "1029", "0"},
    {StatsReport::kStatsValueNameBaseMinIntervalMs, "1030", "0"},
    {StatsReport::kStatsValueNameBaseMaxIntervalMs, "1031", "0"},
    {StatsReport::kStatsValueNameStatisTotalCount, "1032", "0"},
    {StatsReport::kStatsValueNameNetEqJitterPeaksFound, "1", "0"},
    {StatsReport::kStatsValueNameNetEqPacketLossRate, "4.5", "0"},
    {StatsReport::kStatsValueNameNetEqPacketDiscardRate, "5.5", "0"},
    {StatsReport::kStatsValueNameNetEqClockDriftPPM, "1033", "0"},
    {StatsReport::kStatsValueNameNetEqAddedZeroSamples, "1034", "0"},
    {StatsReport::kStatsValueNameNetEqMeanWaitingMs, "1035", "0"},
    {StatsReport::kStatsValueNameNetEqMedianWaitingMs, "1036", "0"},
    {StatsReport::kStatsValueNameNetEqMinWaitingMs, "1037", "0"},
    {StatsReport::kStatsValueNameNetEqMaxWaitingMs, "1038", "0"},
    {StatsReport::kStatsValueNameAllAudioDownlinkDelay, "1039", "0"},
    {StatsReport::kStatsValueNameAudioReceiveQuality, "1040", "0"},
    {StatsReport::kStatsValueNameMediaType, "audio", "audio"},
};

// A voice sender with all of its sources at 0 or above, so that no value is skipped. The integers
// run from 2001 to 2019; the local audio track test uses some of them again to tell a sender's
// value from a track's.
cricket::VoiceSenderInfo FullVoiceSender() {
  cricket::VoiceSenderInfo info;
  info.add_ssrc(201);
  info.codec_name = "opus";
  info.bytes_sent = 2001;
  info.bitrate_sent = 2002;
  info.media_bitrate_sent = 2003;
  info.padding_bitrate_sent = 2004;
  info.rtt_ms = 2005;
  info.fraction_lost = 0.5f;
  info.audio_level = 2006;
  info.jitter_ms = 2007;
  info.packets_lost = 2008;
  info.packets_sent = 2009;
  info.packets_sent_per_second = 2010;
  info.packets_lost_per_second = 2011;
  info.avg_audio_delay = 2012;
  info.min_audio_delay = 2013;
  info.max_audio_delay = 2014;
  info.all_audio_uplink_delay = 2015;
  info.typing_noise_detected = true;
  info.echo_return_loss = 2016;
  info.echo_return_loss_enhancement = 2017;
  // The deviation below, 2019, and the quality of 0.75 are also what
  // LocalAudioTracksRenewTheirSendReports expects to survive a track that does not know them.
  info.echo_delay_median_ms = 2018;
  info.echo_delay_std_ms = 2019;
  info.aec_quality_min = 0.75f;
  info.residual_echo_likelihood = 0.25f;
  info.residual_echo_likelihood_recent_max = 0.5f;
  return info;
}

// Every "if >= 0" source below 0; a likelihood that is not a number.
cricket::VoiceSenderInfo SparseVoiceSender() {
  // The fields that are not set here matter as well: the level, the audio delays, the echo delays
  // and the quality keep their defaults, and the table expects them to be absent.
  cricket::VoiceSenderInfo info;
  info.add_ssrc(202);
  info.rtt_ms = -1;
  info.packets_lost = -1;
  info.packets_sent = -1;
  info.packets_sent_per_second = -1;
  info.packets_lost_per_second = -1;
  info.jitter_ms = -1;
  // Covers the other way for a float to be left out. The recent maximum stays at its default, so
  // the two likelihoods reach the same result from different inputs.
  info.residual_echo_likelihood = std::numeric_limits<float>::quiet_NaN();
  return info;
}

// The expected texts of a voice sender. In the sparse column 16 of the 26 rows are absent, which
// leaves 10 rows and 3 identity values. The two return losses show "-100", their default: they are
// reported in spite of their sign, unlike the echo delays next to them.
const std::vector<ValueCase> kVoiceSenderValues = {
    {StatsReport::kStatsValueNameCodecName, "opus", ""},
    {StatsReport::kStatsValueNameBytesSent, "2001", "0"},
    {StatsReport::kStatsValueNameBitrateSent, "2002", "0"},
    {StatsReport::kStatsValueNameMediaBitrateSent, "2003", "0"},
    {StatsReport::kStatsValueNamePaddingBitrateSent, "2004", "0"},
    {StatsReport::kStatsValueNameRtt, "2005", kNone},
    {StatsReport::kStatsValueNamePacketsLostRate, "0.5", "0"},
    {StatsReport::kStatsValueNameAudioInputLevel, "2006", kNone},
    {StatsReport::kStatsValueNameJitterReceived, "2007", kNone},
    {StatsReport::kStatsValueNamePacketsLost, "2008", kNone},
    {StatsReport::kStatsValueNamePacketsSent, "2009", kNone},
    {StatsReport::kStatsValueNamePacketsSentPerSecond, "2010", kNone},
    {StatsReport::kStatsValueNamePacketsLostPerSecond, "2011", kNone},
    {StatsReport::kStatsValueNameAvgAudioDelay, "2012", kNone},
    {StatsReport::kStatsValueNameMinAudioDelay, "2013", kNone},
    {StatsReport::kStatsValueNameMaxAudioDelay, "2014", kNone},
    {StatsReport::kStatsValueNameAllAudioUplinkDelay, "2015", kNone},
    {StatsReport::kStatsValueNameTypingNoiseState, "true", "false"},
    {StatsReport::kStatsValueNameEchoCancellationReturnLoss, "2016", "-100"},
    {StatsReport::kStatsValueNameEchoCancellationReturnLossEnhancement, "2017",
     "-100"},
    {StatsReport::kStatsValueNameEchoCancellationEchoDelayMedian, "2018", kNone},
    {StatsReport::kStatsValueNameEchoCancellationEchoDelayStdDev, "2019", kNone},
    {StatsReport::kStatsValueNameEchoCancellationQualityMin, "0.75", kNone},
    {StatsReport::kStatsValueNameResidualEchoLikelihood, "0.25", kNone},
    {StatsReport::kStatsValueNameResidualEchoLikelihoodRecentMax, "0.5", kNone},
    {StatsReport::kStatsValueNameMediaType, "audio", "audio"},
};

// A video receiver with each optional source set, so that all 48 rows are present. The integers
// run from 3001 to 3044 without a repeat, in the order in which the table lists them.
cricket::VideoReceiverInfo FullVideoReceiver() {
  cricket::VideoReceiverInfo info;
  info.add_ssrc(301);
  info.codec_name = "H264";
  info.decoder_implementation_name = "decoder";
  info.bytes_rcvd = 3001;
  info.bitrate_rcvd = 3002;
  info.capture_start_ntp_time_ms = 3003;
  // Setting the optional sum is what lets the average through as well; with qp_average alone
  // neither value would be reported.
  info.qp_sum = 3004;
  info.qp_average = 3005;
  // Any value but 0 is reported, as 0 is the mark for an unset duration.
  info.frame_process_avg_duration = 3006;
  info.received_frame_interval_min = 3007;
  info.received_frame_interval_max = 3008;
  info.decode_frame_interval_min = 3009;
  info.decode_frame_interval_max = 3010;
  info.output_frame_interval_min = 3011;
  info.output_frame_interval_max = 3012;
  info.framing_delay = 3013;
  info.base_rate = 3014;
  info.retrans_rate = 3015;
  info.fec_rate = 3016;
  info.recover_rate = 3017;
  info.base_loss = 3018;
  info.after_retrans_loss = 3019;
  info.all_loss = 3020;
  info.base_min_interval_ms = 3021;
  info.base_max_interval_ms = 3022;
  info.statis_total_count = 3023;
  info.fraction_lost = 0.25f;
  info.current_delay_ms = 3024;
  info.decode_ms = 3025;
  info.firs_sent = 3026;
  info.frame_height = 3027;
  info.frame_width = 3028;
  info.framerate_decoded = 3029;
  info.framerate_output = 3030;
  info.framerate_rcvd = 3031;
  info.jitter_buffer_ms = 3032;
  info.max_decode_ms = 3033;
  info.min_playout_delay_ms = 3034;
  info.nacks_sent = 3035;
  info.packets_lost = 3036;
  info.packets_rcvd = 3037;
  info.packets_rcvd_per_second = 3038;
  info.packets_lost_per_second = 3039;
  info.plis_sent = 3040;
  info.render_delay_ms = 3041;
  info.target_delay_ms = 3042;
  info.frames_decoded = 3043;
  info.suspended_received = 3044;
  return info;
}

// The expected texts of a video receiver. An empty info loses four rows: the capture start time,
// the QP sum, the QP average and the average frame processing time. The other 44 stay, with "0" or
// an empty name.
const std::vector<ValueCase> kVideoReceiverValues = {
    {StatsReport::kStatsValueNameCodecName, "H264", ""},
    {StatsReport::kStatsValueNameCodecImplementationName, "decoder", ""},
    {StatsReport::kStatsValueNameBytesReceived, "3001", "0"},
    {StatsReport::kStatsValueNameBitrateReceived, "3002", "0"},
    {StatsReport::kStatsValueNameCaptureStartNtpTimeMs, "3003", kNone},
    {StatsReport::kStatsValueNameQpSum, "3004", kNone},
    {StatsReport::kStatsValueNameQpAverage, "3005", kNone},
    {StatsReport::kStatsValueNameFrameProcAvgDuration, "3006", kNone},
    {StatsReport::kStatsValueNameReceivedFrameIntervalMin, "3007", "0"},
    {StatsReport::kStatsValueNameReceivedFrameIntervalMax, "3008", "0"},
    {StatsReport::kStatsValueNameDecodeFrameIntervalMin, "3009", "0"},
    {StatsReport::kStatsValueNameDecodeFrameIntervalMax, "3010", "0"},
    {StatsReport::kStatsValueNameOutputFrameIntervalMin, "3011", "0"},
    {StatsReport::kStatsValueNameOutputFrameIntervalMax, "3012", "0"},
    {StatsReport::kStatsValueNameFramingDelay, "3013", "0"},
    {StatsReport::kStatsValueNameBaseRate, "3014", "0"},
    {StatsReport::kStatsValueNameRetransRate, "3015", "0"},
    {StatsReport::kStatsValueNameFecRate, "3016", "0"},
    {StatsReport::kStatsValueNameRecoverRate, "3017", "0"},
    {StatsReport::kStatsValueNameBaseLoss, "3018", "0"},
    {StatsReport::kStatsValueNameAfterRetransLoss, "3019", "0"},
    {StatsReport::kStatsValueNameAllLoss, "3020", "0"},
    {StatsReport::kStatsValueNameBaseMinIntervalMs, "3021", "0"},
    {StatsReport::kStatsValueNameBaseMaxIntervalMs, "3022", "0"},
    {StatsReport::kStatsValueNameStatisTotalCount, "3023", "0"},
    {StatsReport::kStatsValueNamePacketsLostRate, "0.25", "0"},
    {StatsReport::kStatsValueNameCurrentDelayMs, "3024", "0"},
    {StatsReport::kStatsValueNameDecodeMs, "3025", "0"},
    {StatsReport::kStatsValueNameFirsSent, "3026", "0"},
    {StatsReport::kStatsValueNameFrameHeightReceived, "3027", "0"},
    {StatsReport::kStatsValueNameFrameWidthReceived, "3028", "0"},
    {StatsReport::kStatsValueNameFrameRateDecoded, "3029", "0"},
    {StatsReport::kStatsValueNameFrameRateOutput, "3030", "0"},
    {StatsReport::kStatsValueNameFrameRateReceived, "3031", "0"},
    {StatsReport::kStatsValueNameJitterBufferMs, "3032", "0"},
    {StatsReport::kStatsValueNameMaxDecodeMs, "3033", "0"},
    {StatsReport::kStatsValueNameMinPlayoutDelayMs, "3034", "0"},
    {StatsReport::kStatsValueNameNacksSent, "3035", "0"},
    {StatsReport::kStatsValueNamePacketsLost, "3036", "0"},
    {StatsReport::kStatsValueNamePacketsReceived, "3037", "0"},
    {StatsReport::kStatsValueNamePacketsReceivedPerSecond, "3038", "0"},
    {StatsReport::kStatsValueNamePacketsLostPerSecond, "3039", "0"},
    {StatsReport::kStatsValueNamePlisSent, "3040", "0"},
    {StatsReport::kStatsValueNameRenderDelayMs, "3041", "0"},
    {StatsReport::kStatsValueNameTargetDelayMs, "3042", "0"},
    {StatsReport::kStatsValueNameFramesDecoded, "3043", "0"},
    {StatsReport::kStatsValueNameSuspendedReceived, "3044", "0"},
    {StatsReport::kStatsValueNameMediaType, "video", "video"},
};

// A video sender with each reported field set. Apart from the QP sum, the integers run from 4001
// to 4032, so a mix-up of neighbouring fields changes a text.
cricket::VideoSenderInfo FullVideoSender() {
  cricket::VideoSenderInfo info;
  info.add_ssrc(401);
  info.codec_name = "H264";
  info.encoder_implementation_name = "encoder";
  info.bytes_sent = 4001;
  info.bitrate_sent = 4002;
  info.rtt_ms = 4003;
  info.frame_sent_delay_ms = 4004;
  // Both bits are set here, while the sparse sender has only the bandwidth bit. Together the two
  // columns show that each flag is read from its own bit.
  info.adapt_reason = cricket::VideoSenderInfo::ADAPTREASON_CPU |
                      cricket::VideoSenderInfo::ADAPTREASON_BANDWIDTH;
  info.qp_sum = (uint64_t{1} << 32) + 5;  // narrowed to 32 bits: 5
  info.qp_average = 4005;
  info.fraction_lost = 0.5f;
  info.adapt_changes = 4006;
  info.avg_encode_ms = 4007;
  info.encode_usage_percent = 4008;
  info.firs_rcvd = 4009;
  info.send_frame_height = 4010;
  info.send_frame_width = 4011;
  info.framerate_input = 4012;
  info.framerate_sent = 4013;
  info.nacks_rcvd = 4014;
  info.packets_lost = 4015;
  info.packets_sent = 4016;
  info.packets_sent_per_second = 4017;
  info.packets_lost_per_second = 4018;
  info.plis_rcvd = 4019;
  info.frames_encoded = 4020;
  info.suspended_from_bitrate = 4021;
  info.suspended_from_source = 4022;
  info.mca_video_bitrate = 4023;
  info.mca_nacks_bitrate = 4024;
  info.mca_fec_bitrate = 4025;
  info.mca_total_bitrate = 4026;
  info.input_frame_interval_min = 4027;
  info.input_frame_interval_max = 4028;
  info.encode_frame_interval_min = 4029;
  info.encode_frame_interval_max = 4030;
  info.sent_frame_interval_min = 4031;
  info.sent_frame_interval_max = 4032;
  return info;
}

// The expected texts of a video sender. The sparse column leaves out the round trip time and both
// QP values; the packet counts, which a voice sender would leave out when negative, are written
// here without a test.
const std::vector<ValueCase> kVideoSenderValues = {
    {StatsReport::kStatsValueNameCodecName, "H264", ""},
    {StatsReport::kStatsValueNameCodecImplementationName, "encoder", ""},
    {StatsReport::kStatsValueNameBytesSent, "4001", "0"},
    {StatsReport::kStatsValueNameBitrateSent, "4002", "0"},
    {StatsReport::kStatsValueNameRtt, "4003", kNone},
    {StatsReport::kStatsValueNameFrameSentDelayMs, "4004", "0"},
    {StatsReport::kStatsValueNameBandwidthLimitedResolution, "true", "true"},
    {StatsReport::kStatsValueNameCpuLimitedResolution, "true", "false"},
    {StatsReport::kStatsValueNameQpSum, "5", kNone},
    {StatsReport::kStatsValueNameQpAverage, "4005", kNone},
    {StatsReport::kStatsValueNamePacketsLostRate, "0.5", "0"},
    {StatsReport::kStatsValueNameAdaptationChanges, "4006", "0"},
    {StatsReport::kStatsValueNameAvgEncodeMs, "4007", "0"},
    {StatsReport::kStatsValueNameEncodeUsagePercent, "4008", "0"},
    {StatsReport::kStatsValueNameFirsReceived, "4009", "0"},
    {StatsReport::kStatsValueNameFrameHeightSent, "4010", "0"},
    {StatsReport::kStatsValueNameFrameWidthSent, "4011", "0"},
    {StatsReport::kStatsValueNameFrameRateInput, "4012", "0"},
    {StatsReport::kStatsValueNameFrameRateSent, "4013", "0"},
    {StatsReport::kStatsValueNameNacksReceived, "4014", "0"},
    {StatsReport::kStatsValueNamePacketsLost, "4015", "0"},
    {StatsReport::kStatsValueNamePacketsSent, "4016", "0"},
    {StatsReport::kStatsValueNamePacketsSentPerSecond, "4017", "0"},
    {StatsReport::kStatsValueNamePacketsLostPerSecond, "4018", "0"},
    {StatsReport::kStatsValueNamePlisReceived, "4019", "0"},
    {StatsReport::kStatsValueNameFramesEncoded, "4020", "0"},
    {StatsReport::kStatsValueNameSuspendedFromBitrateSent, "4021", "0"},
    {StatsReport::kStatsValueNameSuspendedFromSourceSent, "4022", "0"},
    {StatsReport::kStatsValueNameMediaCongestionAvoidanceVideoBitrate, "4023",
     "0"},
    {StatsReport::kStatsValueNameMediaCongestionAvoidanceNacksBitrate, "4024",
     "0"},
    {StatsReport::kStatsValueNameMediaCongestionAvoidanceFecBitrate, "4025", "0"},
    {StatsReport::kStatsValueNameMediaCongestionAvoidanceTotalBitrate, "4026",
     "0"},
    {StatsReport::kStatsValueNameInputFrameIntervalMin, "4027", "0"},
    {StatsReport::kStatsValueNameInputFrameIntervalMax, "4028", "0"},
    {StatsReport::kStatsValueNameEncodeFrameIntervalMin, "4029", "0"},
    {StatsReport::kStatsValueNameEncodeFrameIntervalMax, "4030", "0"},
    {StatsReport::kStatsValueNameSentFrameIntervalMin, "4031", "0"},
    {StatsReport::kStatsValueNameSentFrameIntervalMax, "4032", "0"},
    {StatsReport::kStatsValueNameMediaType, "video", "video"},
};

// Sends one full and one sparse info of each of the four stream kinds through the collector, once
// by a blocking and once by a non-blocking refresh. The same collector serves both passes, so the
// second one also shows that renewing an existing report adds no extra values and loses none.
TEST_F(StatsCollectorMediaTest, SsrcReportsCarryTheirValueTables) {
  cricket::VoiceMediaInfo voice;
  // The second entry is a default info that gets its SSRC on the next line. It stands for a stream
  // about which nothing is known yet.
  voice.receivers = {FullVoiceReceiver(), cricket::VoiceReceiverInfo()};
  voice.receivers[1].add_ssrc(102);
  voice.senders = {FullVoiceSender(), SparseVoiceSender()};
  cricket::VideoMediaInfo video;
  video.receivers = {FullVideoReceiver(), cricket::VideoReceiverInfo()};
  video.receivers[1].add_ssrc(302);
  video.senders = {FullVideoSender(), cricket::VideoSenderInfo()};
  video.senders[1].add_ssrc(402);
  // The expected absence of the round trip time rests on this negative value, since 0 would be
  // reported as "0".
  video.senders[1].rtt_ms = -1;
  video.senders[1].adapt_reason = cricket::VideoSenderInfo::ADAPTREASON_BANDWIDTH;
  // The infos are handed over only once they are complete, after the last change to the sparse
  // entries.
  SetVoiceInfo(voice);
  SetVideoInfo(video);
  // Each SSRC needs a track on the side that matches its direction, receivers remote and senders
  // local. Without an entry the collector would make no report, and the tables would be compared
  // with null.
  for (uint32_t ssrc : {101, 102, 301, 302})
    source_->remote_tracks[ssrc] = "remote" + std::to_string(ssrc);
  for (uint32_t ssrc : {201, 202, 401, 402})
    source_->local_tracks[ssrc] = "local" + std::to_string(ssrc);
  // The one transport supplies the transport id that the reports carry, checked below as
  // "Channel-transport0-1".
  source_->SetSessionStats(OneTransport());

  // The same tables from both refreshes.
  for (bool blocking : {true, false}) {
    SCOPED_TRACE(blocking ? "blocking" : "non-blocking");
    if (blocking) {
      collector_->UpdateStatsBlocking(
          PeerConnectionInterface::kStatsOutputLevelStandard);
    } else {
      // The non-blocking refresh is asked for twice, with the threads' queues emptied and the
      // clock moved on in between, and the reports are looked at only after the second call.
      collector_->UpdateStats(PeerConnectionInterface::kStatsOutputLevelStandard);
      threads_.FlushAll();
      NextRefreshTime();
      collector_->UpdateStats(PeerConnectionInterface::kStatsOutputLevelStandard);
    }
    // Pairs each table with its two SSRCs and its direction. The direction is part of the report
    // id, so a wrong one here would look up a report that does not exist.
    const struct {
      uint32_t full_ssrc;
      uint32_t sparse_ssrc;
      StatsReport::Direction direction;
      const std::vector<ValueCase>* values;
    } tables[] = {
        {101, 102, StatsReport::kReceive, &kVoiceReceiverValues},
        {201, 202, StatsReport::kSend, &kVoiceSenderValues},
        {301, 302, StatsReport::kReceive, &kVideoReceiverValues},
        {401, 402, StatsReport::kSend, &kVideoSenderValues},
    };
    for (const auto& table : tables) {
      // The flag picks the SSRC and the table column together; the two must always change as a
      // pair.
      for (bool full : {true, false}) {
        const uint32_t ssrc = full ? table.full_ssrc : table.sparse_ssrc;
        const StatsReport* report = Report(SsrcId(ssrc, table.direction));
        ExpectValues(report, *table.values, full);
        // ExpectValues has already recorded the failure, but could only return from itself.
        // Without this test the lines below would read through a null pointer.
        if (!report)
          continue;
        EXPECT_EQ(Text(report, StatsReport::kStatsValueNameSsrc),
                  std::to_string(ssrc));
        // The parentheses are needed because + binds more tightly than the conditional operator;
        // without them the number would be joined to "remote" only.
        EXPECT_EQ(Text(report, StatsReport::kStatsValueNameTrackId),
                  (table.direction == StatsReport::kSend ? "local" : "remote") +
                      std::to_string(ssrc));
        EXPECT_EQ(Text(report, StatsReport::kStatsValueNameTransportId),
                  "Channel-transport0-1");
        // The time must be that of the latest refresh. In the second pass this shows that the
        // reports were renewed and not merely left over from the first.
        EXPECT_EQ(report->timestamp(), collector_->last_refresh_time());
      }
    }
    // Moves the clock before the next pass, so that a report that kept its old time would be
    // noticed.
    NextRefreshTime();
  }
}

// The voice channel's read waits for the worker thread, and the signalling
// thread serves calls meanwhile: a leave served there destroys the channel
// (a session close takes it from the source first). The collector touches
// it no more and makes no report of it.
TEST_F(StatsCollectorMediaTest, AChannelThatWentDuringItsReadIsNotTouchedAgain) {
  cricket::VoiceMediaInfo voice;
  voice.senders = {FullVoiceSender()};
  SetVoiceInfo(voice);
  // The SSRC has a track, so the report below cannot be absent for want of one; the channel's
  // departure is the only reason left.
  source_->local_tracks[201] = "local201";
  source_->SetSessionStats(OneTransport());
  // The hook runs in the middle of the stats read and takes the channel out of the source, as a
  // closing session would. It is installed through the worker thread, the one on which the read
  // takes place, and Invoke returns only after it has been set.
  threads_.worker->Invoke<void>(RTC_FROM_HERE, [&] { voice_media_->on_get_stats = [&] { source_->voice = nullptr; }; });
  kiv_test::CapturingLogSink log;
  collector_->UpdateStatsBlocking(PeerConnectionInterface::kStatsOutputLevelStandard);
  // The sender was filled completely and would have been reported, so a null result shows that the
  // figures already read were dropped together with the channel.
  EXPECT_EQ(nullptr, collector_->reports()->Find(SsrcId(201, StatsReport::kSend)));
  // The drop is announced exactly once, so the log tells it apart from a session that had no voice
  // channel.
  EXPECT_EQ(1, log.Count("The voice channel went while its stats were read."));

  // Back in the source, it reports again.
  threads_.worker->Invoke<void>(RTC_FROM_HERE, [&] { voice_media_->on_get_stats = nullptr; });
  // The fixture still owns the channel; the source holds a plain pointer to it, which can be put
  // back.
  source_->voice = voice_.get();
  NextRefreshTime();
  collector_->UpdateStatsBlocking(PeerConnectionInterface::kStatsOutputLevelStandard);
  EXPECT_NE(nullptr, collector_->reports()->Find(SsrcId(201, StatsReport::kSend)));
}

// A remote report is made next to the local one when the sender's info carries remote statistics.
// It must not receive any of the sender's measurements, although the info is completely filled.
TEST_F(StatsCollectorMediaTest, RemoteSsrcReportHoldsOnlyItsIdentityAndTime) {
  cricket::VoiceMediaInfo voice;
  voice.senders = {FullVoiceSender()};
  // Two entries with different times show which one counts: the report takes the first, 1234.5,
  // and ignores 9999.0.
  voice.senders[0].remote_stats.push_back({201, 1234.5});
  voice.senders[0].remote_stats.push_back({201, 9999.0});
  SetVoiceInfo(voice);
  source_->local_tracks[201] = "local201";
  source_->SetSessionStats(OneTransport());
  collector_->UpdateStatsBlocking(PeerConnectionInterface::kStatsOutputLevelStandard);

  // The last argument asks for the remote type of the id. The local report of the same SSRC and
  // direction exists beside it under another id.
  const StatsReport* remote = Report(SsrcId(201, StatsReport::kSend, false));
  ASSERT_NE(remote, nullptr);
  EXPECT_EQ(remote->id()->ToString(), "remoteSsrc_201_send");
  // The three values are the SSRC, the track and the transport, checked one by one below. A fourth
  // would mean that sender figures had leaked into the remote report.
  EXPECT_EQ(remote->values().size(), 3u);
  EXPECT_EQ(Text(remote, StatsReport::kStatsValueNameSsrc), "201");
  EXPECT_EQ(Text(remote, StatsReport::kStatsValueNameTrackId), "local201");
  EXPECT_EQ(Text(remote, StatsReport::kStatsValueNameTransportId),
            "Channel-transport0-1");
  // This is the time from the remote entry. It differs from the refresh time, which the collector
  // sets first and then has to overwrite.
  EXPECT_EQ(remote->timestamp(), 1234.5);
}

// Runs two refreshes with the roles exchanged. At first SSRC 5 has a track and SSRC 0 has none;
// then 5 loses its track and 0 gains one. The report of 5 must live on under its old track name,
// and the report of 0 must appear only in the second refresh.
TEST_F(StatsCollectorMediaTest, SsrcWithoutTrackMakesNoReportButKeepsAnOldOne) {
  cricket::VoiceMediaInfo voice;
  voice.receivers.resize(2);
  voice.receivers[0].add_ssrc(5);
  voice.receivers[0].bytes_rcvd = 10;
  // No local entry: reported under SSRC 0, only when a track has SSRC 0.
  voice.receivers[1].bytes_rcvd = 20;
  SetVoiceInfo(voice);
  // The only remote track for now. Its name is what the kept report has to show after the track is
  // gone.
  source_->remote_tracks[5] = "gone-later";
  source_->SetSessionStats(OneTransport());
  kiv_test::CapturingLogSink log;
  collector_->UpdateStatsBlocking(PeerConnectionInterface::kStatsOutputLevelStandard);
  EXPECT_NE(collector_->reports()->Find(SsrcId(5, StatsReport::kReceive)), nullptr);
  EXPECT_EQ(collector_->reports()->Find(SsrcId(0, StatsReport::kReceive)), nullptr);
  // The unknown SSRC is looked up once in this refresh, as its info has no remote statistics that
  // would cause a second lookup.
  EXPECT_EQ(log.CountExact("The SSRC 0 is not associated with a receiving track"),
            1);

  // The track goes away: the report stays with its old track and fresh values.
  source_->remote_tracks.clear();
  // The info that carries no SSRC is read as SSRC 0, so giving that number a track is enough for
  // the same info to be reported from now on.
  source_->remote_tracks[0] = "zero";
  // A changed byte count tells a renewed report from one that was merely kept.
  voice.receivers[0].bytes_rcvd = 11;
  SetVoiceInfo(voice);
  NextRefreshTime();
  collector_->UpdateStatsBlocking(PeerConnectionInterface::kStatsOutputLevelStandard);
  const StatsReport* kept = Report(SsrcId(5, StatsReport::kReceive));
  EXPECT_EQ(Text(kept, StatsReport::kStatsValueNameTrackId), "gone-later");
  // The old track name together with the new byte count is the point of the test: the failed
  // lookup affects neither the report's identity nor the values that are written afterwards.
  EXPECT_EQ(Text(kept, StatsReport::kStatsValueNameBytesReceived), "11");
  EXPECT_EQ(kept->timestamp(), collector_->last_refresh_time());
  // The warning is logged although a report is returned, and once only, since the first refresh
  // still found the track.
  EXPECT_EQ(log.CountExact("The SSRC 5 is not associated with a receiving track"),
            1);
  // 20 was set before the first refresh and never changed; what was lacking until now was the
  // track.
  EXPECT_EQ(Text(Report(SsrcId(0, StatsReport::kReceive)),
                 StatsReport::kStatsValueNameBytesReceived),
            "20");
}

// A local audio track with a level and an audio processor of its own.
class MeasuredAudioTrack : public MediaStreamTrack<AudioTrackInterface> {
 public:
  // A processor whose answers are set from outside. A test writes to stats_ before the refresh,
  // and the collector gets a copy of the whole structure.
  class Processor : public AudioProcessorInterface {
   public:
    void GetStats(AudioProcessorStats* stats) override { *stats = stats_; }
    AudioProcessorStats stats_;
  };

  // The processor is made together with the track and is never null, so a refresh that reaches
  // this track always goes on to the echo figures after the level.
  explicit MeasuredAudioTrack(const std::string& id)
      : MediaStreamTrack<AudioTrackInterface>(id),
        processor_(new rtc::RefCountedObject<Processor>()) {}
  std::string kind() const override { return kAudioKind; }
  // The collector needs only the id, the level and the processor of a local audio track, so the
  // source and the sinks can stay empty.
  AudioSourceInterface* GetSource() const override { return nullptr; }
  void AddSink(AudioTrackSink*) override {}
  void RemoveSink(AudioTrackSink*) override {}
  // Always succeeds with the same level. The number differs from the 2006 of the full voice
  // sender, so the report shows whose level was written last.
  bool GetSignalLevel(int* level) override {
    *level = 77;
    return true;
  }
  rtc::scoped_refptr<AudioProcessorInterface> GetAudioProcessor() override {
    // Gives out a counted reference, so the processor outlives the call even if the track were
    // released meanwhile.
    return processor_;
  }
  // A plain pointer for setting the figures; it is valid as long as the track is alive.
  Processor* processor() { return processor_.get(); }

 private:
  rtc::scoped_refptr<Processor> processor_;
};

// Registers tracks in each combination that matters and runs one refresh. The track that the
// report names replaces the sender's figures where it knows better, another track under the same
// SSRC changes nothing, and a track whose SSRC has no report only causes a log line.
TEST_F(StatsCollectorMediaTest, LocalAudioTracksRenewTheirSendReports) {
  rtc::scoped_refptr<MeasuredAudioTrack> track =
      new rtc::RefCountedObject<MeasuredAudioTrack>("mic");
  // A reference to the processor's own figures and not a copy, so the settings below are what the
  // collector reads.
  auto& processor_stats = track->processor()->stats_;
  processor_stats.typing_noise_detected = true;
  processor_stats.echo_return_loss = 31;
  processor_stats.echo_return_loss_enhancement = 32;
  processor_stats.echo_delay_median_ms = 33;
  processor_stats.echo_delay_std_ms = -1;  // keeps the sender's value
  processor_stats.aec_quality_min = -1;    // keeps the sender's value
  processor_stats.residual_echo_likelihood = 0.125f;
  processor_stats.residual_echo_likelihood_recent_max = 0.25f;
  processor_stats.aec_divergent_filter_fraction = 0.5f;
  // The second track's processor is left at its defaults. Both tracks give a level of 77, so only
  // the echo figures can show that this one kept away from the report of "mic".
  rtc::scoped_refptr<MeasuredAudioTrack> other =
      new rtc::RefCountedObject<MeasuredAudioTrack>("other");

  collector_->AddLocalAudioTrack(track.get(), 201);
  collector_->AddLocalAudioTrack(other.get(), 201);  // names another track
  collector_->AddLocalAudioTrack(other.get(), 77);   // has no report
  // Registered twice on purpose: a single removal has to take both entries. If one were left, the
  // refresh would log an error for SSRC 78, which is checked at the end.
  collector_->AddLocalAudioTrack(other.get(), 78);
  collector_->AddLocalAudioTrack(other.get(), 78);
  collector_->RemoveLocalAudioTrack(other.get(), 78);  // both entries
  // Removing a pair that was never added must leave the registered ones as they are, which the
  // following checks rely on.
  collector_->RemoveLocalAudioTrack(other.get(), 79);  // never registered
  EXPECT_TRUE(collector_->IsValidTrack("mic"));

  cricket::VoiceMediaInfo voice;
  voice.senders = {FullVoiceSender()};
  SetVoiceInfo(voice);
  // The report takes its track name from this mapping, and the name has to equal the id of the
  // registered track for that track to be allowed to write.
  source_->local_tracks[201] = "mic";
  source_->SetSessionStats(OneTransport());
  kiv_test::CapturingLogSink log;
  collector_->UpdateStatsBlocking(PeerConnectionInterface::kStatsOutputLevelStandard);

  const StatsReport* report = Report(SsrcId(201, StatsReport::kSend));
  // Mixes the two origins. Most texts are the track's own, but "2019" and "0.75" come from
  // FullVoiceSender, because the track gave -1 for them. The divergent filter fraction has no
  // counterpart in the sender's info.
  const struct {
    Name name;
    const char* text;
  } expected[] = {
      {StatsReport::kStatsValueNameAudioInputLevel, "77"},
      {StatsReport::kStatsValueNameTypingNoiseState, "true"},
      {StatsReport::kStatsValueNameEchoCancellationReturnLoss, "31"},
      {StatsReport::kStatsValueNameEchoCancellationReturnLossEnhancement, "32"},
      {StatsReport::kStatsValueNameEchoCancellationEchoDelayMedian, "33"},
      {StatsReport::kStatsValueNameEchoCancellationEchoDelayStdDev, "2019"},
      {StatsReport::kStatsValueNameEchoCancellationQualityMin, "0.75"},
      {StatsReport::kStatsValueNameResidualEchoLikelihood, "0.125"},
      {StatsReport::kStatsValueNameResidualEchoLikelihoodRecentMax, "0.25"},
      {StatsReport::kStatsValueNameAecDivergentFilterFraction, "0.5"},
  };
  for (const auto& value : expected)
    EXPECT_EQ(Text(report, value.name), value.text)
        << StatsReport::Value::DisplayName(value.name);
  // SSRC 77 is registered but belongs to no sender, so it is reported once as an error and the
  // loop goes on with the others.
  EXPECT_EQ(log.CountExact("Stats report does not exist for ssrc 77"), 1);
  EXPECT_EQ(log.Count("Stats report does not exist for ssrc 78"), 0);
  // The entry of the other track left the report alone, without a line.
  EXPECT_EQ(log.Count("ssrc 201"), 0);
}

// A camera source that knows its input size.
class SizedVideoSource : public VideoTrackSource {
 public:
  SizedVideoSource() : VideoTrackSource(nullptr, false) {}
  // Returning true is what makes the size count; the collector ignores the numbers of a source
  // that answers false.
  bool GetStats(Stats* stats) override {
    stats->input_width = 640;
    stats->input_height = 360;
    return true;
  }
};

// Gives the source one sender that qualifies and four that fail for different reasons. No channel
// info is set in this test, so the report found at the end is the work of the sender walk alone.
TEST_F(StatsCollectorMediaTest, VideoSendersAddTheirSourcesInputSize) {
  rtc::scoped_refptr<VideoTrackSource> sized =
      new rtc::RefCountedObject<SizedVideoSource>();
  // The plain source has no size to tell, in contrast to SizedVideoSource, so its sender must be
  // passed over.
  rtc::scoped_refptr<VideoTrackSource> unknown =
      new rtc::RefCountedObject<VideoTrackSource>(nullptr, false);
  rtc::scoped_refptr<VideoTrackInterface> camera =
      VideoTrack::Create("camera", sized.get(), nullptr);
  rtc::scoped_refptr<VideoTrackInterface> blind =
      VideoTrack::Create("blind", unknown.get(), nullptr);
  rtc::scoped_refptr<AudioTrackInterface> mic =
      new rtc::RefCountedObject<MeasuredAudioTrack>("mic");
  // SSRC 9 has everything it needs. The others fail in turn: the second has SSRC 0 although its
  // camera knows its size, 10 has no track, 11 has a source without statistics, and 12 sends
  // audio.
  source_->senders = {
      ScriptedRtpSender::Create(cricket::MEDIA_TYPE_VIDEO, camera, 9),
      ScriptedRtpSender::Create(cricket::MEDIA_TYPE_VIDEO, camera, 0),
      ScriptedRtpSender::Create(cricket::MEDIA_TYPE_VIDEO, nullptr, 10),
      ScriptedRtpSender::Create(cricket::MEDIA_TYPE_VIDEO, blind, 11),
      ScriptedRtpSender::Create(cricket::MEDIA_TYPE_AUDIO, mic, 12)};
  collector_->UpdateStatsBlocking(PeerConnectionInterface::kStatsOutputLevelStandard);

  const StatsReport* report = Report(SsrcId(9, StatsReport::kSend));
  ASSERT_NE(report, nullptr);
  // Just the width and the height. The SSRC, track and transport values are written by the
  // channel's extraction, which had nothing to report for this SSRC.
  EXPECT_EQ(report->values().size(), 2u);
  EXPECT_EQ(Text(report, StatsReport::kStatsValueNameFrameWidthInput), "640");
  EXPECT_EQ(Text(report, StatsReport::kStatsValueNameFrameHeightInput), "360");
  // The sender walk does not set a time, so a report made by it alone keeps its initial 0.
  EXPECT_EQ(report->timestamp(), 0);
  // Looked up with Find, which adds nothing, so the check itself cannot create the reports it
  // wants to be absent.
  for (uint32_t skipped : {0u, 10u, 11u, 12u})
    EXPECT_EQ(collector_->reports()->Find(SsrcId(skipped, StatsReport::kSend)),
              nullptr)
        << skipped;
}

}  // namespace
}  // namespace webrtc
