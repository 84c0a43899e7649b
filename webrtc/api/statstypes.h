#ifndef WEBRTC_API_STATSTYPES_H_
#define WEBRTC_API_STATSTYPES_H_

#include <stdint.h>

#include <list>
#include <map>
#include <string>
#include <vector>

#include "webrtc/rtc_base/refcount.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace webrtc {

// One object of the peer connection's legacy statistics (a session, a
// transport channel, a candidate pair, an SSRC, a track, a candidate, a
// certificate, a data channel or the video bandwidth estimate): its id and
// named values. Built and read on the statistics collector's thread; ids may
// be held beyond it.
class StatsReport {
 public:
  // In this order; TypeToString gives their names.
  enum StatsType {
    kStatsReportTypeSession,
    kStatsReportTypeTransport,
    kStatsReportTypeComponent,
    kStatsReportTypeCandidatePair,
    kStatsReportTypeBwe,
    kStatsReportTypeSsrc,
    kStatsReportTypeRemoteSsrc,
    kStatsReportTypeTrack,
    kStatsReportTypeIceLocalCandidate,
    kStatsReportTypeIceRemoteCandidate,
    kStatsReportTypeCertificate,
    kStatsReportTypeDataChannel,
  };

  enum Direction { kSend = 0, kReceive };

  // Numbered 0 to 183 in this order; Value::display_name gives their texts.
  enum StatsValueName {
    kStatsValueNameActiveConnection,
    kStatsValueNameAecDivergentFilterFraction,
    kStatsValueNameAudioInputLevel,
    kStatsValueNameAudioOutputLevel,
    kStatsValueNameBytesReceived,
    kStatsValueNameBytesReceivedSecond,
    kStatsValueNameBytesSent,
    kStatsValueNameBytesSentSecond,
    kStatsValueNameCodecImplementationName,
    kStatsValueNameDatachannelid,
    kStatsValueNameFramesDecoded,
    kStatsValueNameFramesEncoded,
    kStatsValueNameMediaType,
    kStatsValueNamePacketsLost,
    kStatsValueNamePacketsReceived,
    kStatsValueNamePacketsSent,
    kStatsValueNameProtocol,
    kStatsValueNameQpSum,
    kStatsValueNameReadable,
    kStatsValueNameSelectedCandidatePairId,
    kStatsValueNameSsrc,
    kStatsValueNameState,
    kStatsValueNameTransportId,
    kStatsValueNameRequestsSent,
    kStatsValueNameConsentRequestsSent,
    kStatsValueNameResponsesSent,
    kStatsValueNameRequestsReceived,
    kStatsValueNameResponsesReceived,
    kStatsValueNameAccelerateRate,
    kStatsValueNameActualEncBitrate,
    kStatsValueNameAdaptationChanges,
    kStatsValueNameAvailableReceiveBandwidth,
    kStatsValueNameAvailableSendBandwidth,
    kStatsValueNameAvgEncodeMs,
    kStatsValueNameBandwidthLimitedResolution,
    kStatsValueNameBucketDelay,
    kStatsValueNameCaptureStartNtpTimeMs,
    kStatsValueNameIpAddress,
    kStatsValueNameNetworkType,
    kStatsValueNamePortNumber,
    kStatsValueNamePriority,
    kStatsValueNameTransport,
    kStatsValueNameCandidateType,
    kStatsValueNameChannelId,
    kStatsValueNameCodecName,
    kStatsValueNameComponent,
    kStatsValueNameContentName,
    kStatsValueNameCpuLimitedResolution,
    kStatsValueNameCurrentDelayMs,
    kStatsValueNameDecodeMs,
    kStatsValueNameDecodingCNG,
    kStatsValueNameDecodingCTN,
    kStatsValueNameDecodingCTSG,
    kStatsValueNameDecodingMuted,
    kStatsValueNameDecodingNormal,
    kStatsValueNameDecodingPLC,
    kStatsValueNameDecodingPLCCNG,
    kStatsValueNameDerBase64,
    kStatsValueNameDtlsCipher,
    kStatsValueNameEchoCancellationQualityMin,
    kStatsValueNameEchoCancellationEchoDelayMedian,
    kStatsValueNameEchoCancellationEchoDelayStdDev,
    kStatsValueNameEchoCancellationReturnLoss,
    kStatsValueNameEchoCancellationReturnLossEnhancement,
    kStatsValueNameEncodeUsagePercent,
    kStatsValueNameExpandRate,
    kStatsValueNameFingerprint,
    kStatsValueNameFingerprintAlgorithm,
    kStatsValueNameFirsReceived,
    kStatsValueNameFirsSent,
    kStatsValueNameFrameHeightInput,
    kStatsValueNameFrameHeightReceived,
    kStatsValueNameFrameHeightSent,
    kStatsValueNameFrameRateDecoded,
    kStatsValueNameFrameRateInput,
    kStatsValueNameFrameRateOutput,
    kStatsValueNameFrameRateReceived,
    kStatsValueNameFrameRateSent,
    kStatsValueNameFrameWidthInput,
    kStatsValueNameFrameWidthReceived,
    kStatsValueNameFrameWidthSent,
    kStatsValueNameInitiator,
    kStatsValueNameIssuerId,
    kStatsValueNameJitterBufferMs,
    kStatsValueNameJitterReceived,
    kStatsValueNameLabel,
    kStatsValueNameLocalAddress,
    kStatsValueNameLocalCandidateId,
    kStatsValueNameLocalCandidateType,
    kStatsValueNameLocalCertificateId,
    kStatsValueNameMaxDecodeMs,
    kStatsValueNameMinPlayoutDelayMs,
    kStatsValueNameNacksReceived,
    kStatsValueNameNacksSent,
    kStatsValueNamePlisReceived,
    kStatsValueNamePlisSent,
    kStatsValueNamePreemptiveExpandRate,
    kStatsValueNamePreferredJitterBufferMs,
    kStatsValueNameRemoteAddress,
    kStatsValueNameRemoteCandidateId,
    kStatsValueNameRemoteCandidateType,
    kStatsValueNameRemoteCertificateId,
    kStatsValueNameRenderDelayMs,
    kStatsValueNameResidualEchoLikelihood,
    kStatsValueNameResidualEchoLikelihoodRecentMax,
    kStatsValueNameRetransmitBitrate,
    kStatsValueNameRtt,
    kStatsValueNameSecondaryDecodedRate,
    kStatsValueNamePacketsDiscardedOnSend,
    kStatsValueNameSpeechExpandRate,
    kStatsValueNameSrtpCipher,
    kStatsValueNameTargetDelayMs,
    kStatsValueNameTargetEncBitrate,
    kStatsValueNameTrackId,
    kStatsValueNameTransmitBitrate,
    kStatsValueNameTransportType,
    kStatsValueNameTypingNoiseState,
    kStatsValueNameWritable,
    kStatsValueNameSuspendedReceived,
    kStatsValueNameSuspendedFromBitrateSent,
    kStatsValueNameSuspendedFromSourceSent,
    kStatsValueNameMediaCongestionAvoidanceVideoBitrate,
    kStatsValueNameMediaCongestionAvoidanceNacksBitrate,
    kStatsValueNameMediaCongestionAvoidanceFecBitrate,
    kStatsValueNameMediaCongestionAvoidanceTotalBitrate,
    kStatsValueNameFrameProcAvgDuration,
    kStatsValueNameRelayUDPAddress,
    kStatsValueNameRelayTCPAddress,
    kStatsValueNameBitrateSent,
    kStatsValueNameMediaBitrateSent,
    kStatsValueNamePaddingBitrateSent,
    kStatsValueNameBitrateReceived,
    kStatsValueNameFrameSentDelayMs,
    kStatsValueNamePacketsSentPerSecond,
    kStatsValueNamePacketsReceivedPerSecond,
    kStatsValueNamePacketsLostPerSecond,
    kStatsValueNamePacketsLostRate,
    kStatsValueNameQpAverage,
    kStatsValueNameTurnPortType,
    kStatsValueNameTurnPortRefreshRtt,
    kStatsValueNameInputFrameIntervalMin,
    kStatsValueNameInputFrameIntervalMax,
    kStatsValueNameEncodeFrameIntervalMin,
    kStatsValueNameEncodeFrameIntervalMax,
    kStatsValueNameSentFrameIntervalMin,
    kStatsValueNameSentFrameIntervalMax,
    kStatsValueNameReceivedFrameIntervalMin,
    kStatsValueNameReceivedFrameIntervalMax,
    kStatsValueNameDecodeFrameIntervalMin,
    kStatsValueNameDecodeFrameIntervalMax,
    kStatsValueNameOutputFrameIntervalMin,
    kStatsValueNameOutputFrameIntervalMax,
    kStatsValueNameFramingDelay,
    kStatsValueNameBaseRate,
    kStatsValueNameRetransRate,
    kStatsValueNameFecRate,
    kStatsValueNameRecoverRate,
    kStatsValueNameBaseLoss,
    kStatsValueNameAfterRetransLoss,
    kStatsValueNameAllLoss,
    kStatsValueNameBaseMinIntervalMs,
    kStatsValueNameBaseMaxIntervalMs,
    kStatsValueNameStatisTotalCount,
    kStatsValueNameNetEqJitterPeaksFound,
    kStatsValueNameNetEqPacketLossRate,
    kStatsValueNameNetEqPacketDiscardRate,
    kStatsValueNameNetEqClockDriftPPM,
    kStatsValueNameNetEqAddedZeroSamples,
    kStatsValueNameNetEqMeanWaitingMs,
    kStatsValueNameNetEqMedianWaitingMs,
    kStatsValueNameNetEqMinWaitingMs,
    kStatsValueNameNetEqMaxWaitingMs,
    kStatsValueNameCumulativeExpand,
    kStatsValueNameStutterDuration,
    kStatsValueNameStutterCounts,
    kStatsValueNameMinAudioDelay,
    kStatsValueNameMaxAudioDelay,
    kStatsValueNameAvgAudioDelay,
    kStatsValueNameAllAudioUplinkDelay,
    kStatsValueNameAllAudioDownlinkDelay,
    kStatsValueNameTwccLossRate,
    kStatsValueNameTwccRtt,
    kStatsValueNameTwccRttMax,
    kStatsValueNameAudioReceiveQuality,
  };

  // A report's identifier; equal ids are of the same type and kind fields.
  class IdBase : public rtc::RefCountInterface {
   public:
    StatsType type() const { return type_; }
    virtual std::string ToString() const = 0;
    virtual bool Equals(const IdBase& other) const {
      return other.type_ == type_;
    }

   protected:
    explicit IdBase(StatsType type) : type_(type) {}
    ~IdBase() override = default;

   private:
    const StatsType type_;
  };
  using Id = rtc::scoped_refptr<IdBase>;

  // One named value; reference counted without atomics (one thread).
  class Value {
   public:
    enum Type {
      kInt,
      kInt64,
      kFloat,
      kString,
      kStaticString,
      kBool,
      kId,
    };

    Value(StatsValueName name, int value);
    Value(StatsValueName name, int64_t value);
    Value(StatsValueName name, float value);
    Value(StatsValueName name, const std::string& value);
    Value(StatsValueName name, const char* static_value);
    Value(StatsValueName name, bool value);
    Value(StatsValueName name, const Id& value);
    ~Value();
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;

    void AddRef() const { ++ref_count_; }
    rtc::RefCountReleaseStatus Release() const;

    StatsValueName name() const { return name_; }
    Type type() const { return type_; }

    // Whether this value stands for |value| (see the add rules of the
    // report: texts by characters, ints across the two widths).
    bool Equals(int value) const;
    bool Equals(int64_t value) const;
    bool Equals(float value) const;
    bool Equals(const std::string& value) const;
    bool Equals(const char* static_value) const;
    bool Equals(bool value) const;
    bool Equals(const Id& value) const;

    int int_val() const { return value_.int_; }
    int64_t int64_val() const { return value_.int64_; }
    float float_val() const { return value_.float_; }
    const char* static_string_val() const { return value_.static_string_; }
    const std::string& string_val() const { return *value_.string_; }
    bool bool_val() const { return value_.bool_; }
    const Id& id_val() const { return *value_.id_; }

    // The name's text; null for a name outside the table.
    const char* display_name() const { return DisplayName(name_); }
    static const char* DisplayName(int name);
    // Decimal ints, floats with 6 significant digits, texts as they are,
    // "true"/"false", and ids by their text form.
    std::string ToString() const;

   private:
    const StatsValueName name_;
    const Type type_;
    mutable int ref_count_ = 0;
    union {
      int int_;
      int64_t int64_;
      float float_;
      bool bool_;
      std::string* string_;
      const char* static_string_;
      Id* id_;
    } value_;
  };
  using ValuePtr = rtc::scoped_refptr<Value>;
  using Values = std::map<StatsValueName, ValuePtr>;

  // "bweforvideo".
  static Id NewBandwidthEstimationId();
  // "<type name>_<id>".
  static Id NewTypedId(StatsType type, const std::string& id);
  static Id NewTypedIntId(StatsType type, int id);
  // "<type name>_<id>_send" or "..._recv".
  static Id NewIdWithDirection(StatsType type, const std::string& id,
                               Direction direction);
  // "Cand-<id>", of the local or the remote candidate type.
  static Id NewCandidateId(bool local, const std::string& id);
  // "Channel-<content>-<component>".
  static Id NewComponentId(const std::string& content_name, int component);
  // "Conn-<content>-<component>-<index>".
  static Id NewCandidatePairId(const std::string& content_name, int component,
                               int index);

  explicit StatsReport(const Id& id) : id_(id) {}
  StatsReport(const StatsReport&) = delete;
  StatsReport& operator=(const StatsReport&) = delete;

  const Id& id() const { return id_; }
  StatsType type() const { return id_->type(); }
  double timestamp() const { return timestamp_; }
  void set_timestamp(double timestamp) { timestamp_ = timestamp; }
  const Values& values() const { return values_; }

  // Each adds the value or replaces the one of that name, unless that one
  // already stands for it.
  void AddString(StatsValueName name, const std::string& value);
  // Keeps the pointer: |value| must outlive the report.
  void AddStaticString(StatsValueName name, const char* value);
  void AddInt64(StatsValueName name, int64_t value);
  void AddInt(StatsValueName name, int value);
  void AddFloat(StatsValueName name, float value);
  void AddBoolean(StatsValueName name, bool value);
  void AddId(StatsValueName name, const Id& value);

  // The value of |name|, or null.
  const Value* FindValue(StatsValueName name) const;
  // The type's name; null for a type outside the table.
  const char* TypeToString() const { return TypeToString(type()); }
  static const char* TypeToString(int type);

 private:
  template <class T>
  void AddValue(StatsValueName name, const T& value);

  const Id id_;
  double timestamp_ = 0;
  Values values_;
};

// The reports of one statistics request, in insertion order; owns them.
class StatsCollection {
 public:
  using Container = std::list<StatsReport*>;

  StatsCollection() = default;
  ~StatsCollection();
  StatsCollection(const StatsCollection&) = delete;
  StatsCollection& operator=(const StatsCollection&) = delete;

  Container::const_iterator begin() const { return list_.begin(); }
  Container::const_iterator end() const { return list_.end(); }
  size_t size() const { return list_.size(); }

  // Appends a new empty report, even when one with an equal id exists.
  StatsReport* InsertNew(const StatsReport::Id& id);
  // The first report with an equal id, else a new one.
  StatsReport* FindOrAddNew(const StatsReport::Id& id);
  // A new empty report in the place of the first with an equal id (which
  // is destroyed), else at the end.
  StatsReport* ReplaceOrAddNew(const StatsReport::Id& id);
  // The first report with an equal id, or null.
  StatsReport* Find(const StatsReport::Id& id);

 private:
  Container list_;
};

// The reports handed to a statistics observer; the collector owns them.
typedef std::vector<const StatsReport*> StatsReports;

}  // namespace webrtc

#endif  // WEBRTC_API_STATSTYPES_H_
