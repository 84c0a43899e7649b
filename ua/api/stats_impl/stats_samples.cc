#include "ua/api/stats_impl/stats_samples.h"

#include <string.h>

#include <cmath>

#include "ua/provider/modules/collected_stats_report.h"

namespace {

// nullptr: the entry's time.
const std::vector<const char*> kBandwidthNames = {
    "googAvailableSendBandwidth", "googActualEncBitrate", "googTargetEncBitrate",
    "googTransmitBitrate",        "googBucketDelay",      "TwccRtt",
    "TwccRttMax",                 "TwccLossRate",         nullptr};

const std::vector<const char*> kConnectionNames = {
    "googRtt", "googTurnPortRefreshRtt", "googRelayUDPAddress", "googTransportType", nullptr,
    "bytesReceivedSecond", "bytesSentSecond", "bytesReceived", "bytesSent"};

const std::vector<const char*> kAudioSendNames = {
    "googTrackId",          "ssrc",          nullptr,
    "googCodecName",        "googBitrateSent", "googMediaBitrateSent",
    "googPaddingBitrateSent", "audioInputLevel", "packetsSentPerSecond",
    "packetsLostPerSecond", "packetsLostRate", "AvgAudioDelay",
    "MaxAudioDelay",        "MinAudioDelay", "AllAudioUplinkDelay"};

const std::vector<const char*> kVideoSendNames = {
    "googTrackId",
    "ssrc",
    nullptr,
    "googCodecName",
    "googFrameHeightInput",
    "googFrameWidthInput",
    "googFrameRateInput",
    "googFrameHeightSent",
    "googFrameWidthSent",
    "googFrameRateSent",
    "googBitrateSent",
    "googFrameSentDelayMs",
    "googAvgEncodeMs",
    "packetsSentPerSecond",
    "packetsLostPerSecond",
    "packetsLostRate",
    "googNacksReceived",
    "qpAverage",
    "framesEncoded",
    "googMediaCongestionAvoidanceVideoBitrate",
    "googMediaCongestionAvoidanceNacksBitrate",
    "googMediaCongestionAvoidanceFecBitrate",
    "googInputFrameIntervalMin",
    "googInputFrameIntervalMax",
    "googEncodeFrameIntervalMin",
    "googEncodeFrameIntervalMax",
    "googSentFrameIntervalMin",
    "googSentFrameIntervalMax"};

const std::vector<const char*> kAudioReceiveNames = {
    "googTrackId",          "ssrc",
    nullptr,                "googCodecName",
    "googBitrateReceived",  "googCurrentDelayMs",
    "packetsLostPerSecond", "packetsReceivedPerSecond",
    "packetsLostRate",      "audioOutputLevel",
    "googJitterBufferMs",   "googBaseRate",
    "googRetransRate",      "googFecRate",
    "googRecoverRate",      "googBaseLoss",
    "googAfterRetransLoss", "googAllLoss",
    "googBaseMaxIntervalMs", "googBaseMinIntervalMs",
    "googStatisTotalCount", "googExpandRate",
    "googSecondaryDecodedRate", "googSpeechExpandRate",
    "googAccelerateRate",   "googPreemptiveExpandRate",
    "googCumulativeExpand", "googStutterDuration",
    "googStutterCounts",    "googPreferredJitterBufferMs",
    "NetEqJitterPeaksFound", "NetEqPacketLossRate",
    "NetEqPacketDiscardRate", "NetEqClockDriftPPM",
    "NetEqAddedZeroSamples", "NetEqMeanWaitingMs",
    "NetEqMedianWaitingMs", "NetEqMinWaitingMs",
    "NetEqMaxWaitingMs",    "AllAudioDownlinkDelay",
    "AudioReceiveQuality"};

const std::vector<const char*> kVideoReceiveNames = {
    "googTrackId",           "ssrc",
    nullptr,                 "googFrameHeightReceived",
    "googFrameWidthReceived", "googFrameRateReceived",
    "googFrameRateDecoded",  "googBitrateReceived",
    "googFrameRateOutput",   "googDecodeMs",
    "packetsLostPerSecond",  "packetsReceivedPerSecond",
    "packetsLostRate",       "googJitterBufferMs",
    "googMinPlayoutDelayMs", "googRenderDelayMs",
    "googCurrentDelayMs",    "googTargetDelayMs",
    "googCodecName",         "googPlisSent",
    "googNacksSent",         "googFrameProcAvgDuration",
    "qpAverage",             "googReceivedFrameIntervalMin",
    "googReceivedFrameIntervalMax", "googDecodeFrameIntervalMin",
    "googDecodeFrameIntervalMax", "googOutputFrameIntervalMin",
    "googOutputFrameIntervalMax", "googFramingDelay",
    "googBaseRate",          "googRetransRate",
    "googFecRate",           "googRecoverRate",
    "googBaseLoss",          "googAfterRetransLoss",
    "googAllLoss",           "googBaseMaxIntervalMs",
    "googBaseMinIntervalMs", "googStatisTotalCount"};

// The entry's time as whole milliseconds; what has no such value counts 0.
uint64_t TruncatedTime(double time) {
  if (!std::isfinite(time) || time < 1) return 0;
  if (time >= 18446744073709551615.0) return UINT64_MAX;
  return static_cast<uint64_t>(time);
}

}  // namespace

const std::vector<const char*>& SampleFieldNames(SampleKind kind) {
  switch (kind) {
    case SampleKind::kBandwidth: return kBandwidthNames;
    case SampleKind::kConnection: return kConnectionNames;
    case SampleKind::kAudioSend: return kAudioSendNames;
    case SampleKind::kVideoSend: return kVideoSendNames;
    case SampleKind::kAudioReceive: return kAudioReceiveNames;
    case SampleKind::kVideoReceive: return kVideoReceiveNames;
  }
  return kBandwidthNames;
}

int SampleFieldIndex(SampleKind kind, const char* name) {
  const std::vector<const char*>& names = SampleFieldNames(kind);
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] && strcmp(names[i], name) == 0) return static_cast<int>(i);
  }
  return -1;
}

StatsSample EmptySample(SampleKind kind) {
  StatsSample sample;
  sample.fields.resize(SampleFieldNames(kind).size());
  return sample;
}

StatsSample SampleFromEntry(SampleKind kind, const CollectedStatsReport& entry) {
  const std::vector<const char*>& names = SampleFieldNames(kind);
  StatsSample sample;
  sample.fields.resize(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    if (!names[i]) continue;
    auto found = entry.values.find(names[i]);
    if (found != entry.values.end()) sample.fields[i] = found->second;
  }
  sample.time = TruncatedTime(entry.timestamp);
  return sample;
}
