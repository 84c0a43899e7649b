/*
 * Implements the legacy statistics reports: ids of several kinds, named values that carry their
 * own type tag, and the collection that owns the reports. A caller makes an id through one of the
 * New...Id factories, gets a report for it from a StatsCollection, and fills it through the typed
 * Add methods, which all end in AddValue. Ids are compared by type and fields through the virtual
 * Equals, never by their text, and both report lookup and the comparison of id values rely on
 * that. The two name tables are indexed by enumerator number, so their order must follow the enums
 * in the header.
 */
#include "webrtc/api/statstypes.h"

#include <string.h>

#include <sstream>

#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {
namespace {

// Indexed by StatsType. The texts also become the prefix of the typed ids, so changing one changes
// those ids' text form.
const char* const kTypeNames[] = {
    "googLibjingleSession", "transport",       "googComponent",
    "googCandidatePair",    "VideoBwe",        "ssrc",
    "remoteSsrc",           "googTrack",       "localcandidate",
    "remotecandidate",      "googCertificate", "datachannel",
};

// Indexed by StatsValueName, with one entry for each enumerator: 0 is "googActiveConnection" and
// 183 is "AudioReceiveQuality". An entry added or dropped in the middle on one side only would
// shift the text of every later name without a compile error.
const char* const kValueNames[] = {
    "googActiveConnection",
    "aecDivergentFilterFraction",
    "audioInputLevel",
    "audioOutputLevel",
    "bytesReceived",
    "bytesReceivedSecond",
    "bytesSent",
    "bytesSentSecond",
    "codecImplementationName",
    "datachannelid",
    "framesDecoded",
    "framesEncoded",
    "mediaType",
    "packetsLost",
    "packetsReceived",
    "packetsSent",
    "protocol",
    "qpSum",
    "googReadable",
    "selectedCandidatePairId",
    "ssrc",
    "state",
    "transportId",
    "requestsSent",
    "consentRequestsSent",
    "responsesSent",
    "requestsReceived",
    "responsesReceived",
    "googAccelerateRate",
    "googActualEncBitrate",
    "googAdaptationChanges",
    "googAvailableReceiveBandwidth",
    "googAvailableSendBandwidth",
    "googAvgEncodeMs",
    "googBandwidthLimitedResolution",
    "googBucketDelay",
    "googCaptureStartNtpTimeMs",
    "ipAddress",
    "networkType",
    "portNumber",
    "priority",
    "transport",
    "candidateType",
    "googChannelId",
    "googCodecName",
    "googComponent",
    "googContentName",
    "googCpuLimitedResolution",
    "googCurrentDelayMs",
    "googDecodeMs",
    "googDecodingCNG",
    "googDecodingCTN",
    "googDecodingCTSG",
    "googDecodingMuted",
    "googDecodingNormal",
    "googDecodingPLC",
    "googDecodingPLCCNG",
    "googDerBase64",
    "dtlsCipher",
    "googEchoCancellationQualityMin",
    "googEchoCancellationEchoDelayMedian",
    "googEchoCancellationEchoDelayStdDev",
    "googEchoCancellationReturnLoss",
    "googEchoCancellationReturnLossEnhancement",
    "googEncodeUsagePercent",
    "googExpandRate",
    "googFingerprint",
    "googFingerprintAlgorithm",
    "googFirsReceived",
    "googFirsSent",
    "googFrameHeightInput",
    "googFrameHeightReceived",
    "googFrameHeightSent",
    "googFrameRateDecoded",
    "googFrameRateInput",
    "googFrameRateOutput",
    "googFrameRateReceived",
    "googFrameRateSent",
    "googFrameWidthInput",
    "googFrameWidthReceived",
    "googFrameWidthSent",
    "googInitiator",
    "googIssuerId",
    "googJitterBufferMs",
    "googJitterReceived",
    "label",
    "googLocalAddress",
    "localCandidateId",
    "googLocalCandidateType",
    "localCertificateId",
    "googMaxDecodeMs",
    "googMinPlayoutDelayMs",
    "googNacksReceived",
    "googNacksSent",
    "googPlisReceived",
    "googPlisSent",
    "googPreemptiveExpandRate",
    "googPreferredJitterBufferMs",
    "googRemoteAddress",
    "remoteCandidateId",
    "googRemoteCandidateType",
    "remoteCertificateId",
    "googRenderDelayMs",
    "googResidualEchoLikelihood",
    "googResidualEchoLikelihoodRecentMax",
    "googRetransmitBitrate",
    "googRtt",
    "googSecondaryDecodedRate",
    "packetsDiscardedOnSend",
    "googSpeechExpandRate",
    "srtpCipher",
    "googTargetDelayMs",
    "googTargetEncBitrate",
    "googTrackId",
    "googTransmitBitrate",
    "googTransportType",
    "googTypingNoiseState",
    "googWritable",
    "googSuspendedReceived",
    "googSuspendedFromBitrateSent",
    "googSuspendedFromSourceSent",
    "googMediaCongestionAvoidanceVideoBitrate",
    "googMediaCongestionAvoidanceNacksBitrate",
    "googMediaCongestionAvoidanceFecBitrate",
    "googMediaCongestionAvoidanceTotalBitrate",
    "googFrameProcAvgDuration",
    "googRelayUDPAddress",
    "googRelayTCPAddress",
    "googBitrateSent",
    "googMediaBitrateSent",
    "googPaddingBitrateSent",
    "googBitrateReceived",
    "googFrameSentDelayMs",
    "packetsSentPerSecond",
    "packetsReceivedPerSecond",
    "packetsLostPerSecond",
    "packetsLostRate",
    "qpAverage",
    "googTurnPortType",
    "googTurnPortRefreshRtt",
    "googInputFrameIntervalMin",
    "googInputFrameIntervalMax",
    "googEncodeFrameIntervalMin",
    "googEncodeFrameIntervalMax",
    "googSentFrameIntervalMin",
    "googSentFrameIntervalMax",
    "googReceivedFrameIntervalMin",
    "googReceivedFrameIntervalMax",
    "googDecodeFrameIntervalMin",
    "googDecodeFrameIntervalMax",
    "googOutputFrameIntervalMin",
    "googOutputFrameIntervalMax",
    "googFramingDelay",
    "googBaseRate",
    "googRetransRate",
    "googFecRate",
    "googRecoverRate",
    "googBaseLoss",
    "googAfterRetransLoss",
    "googAllLoss",
    "googBaseMinIntervalMs",
    "googBaseMaxIntervalMs",
    "googStatisTotalCount",
    "NetEqJitterPeaksFound",
    "NetEqPacketLossRate",
    "NetEqPacketDiscardRate",
    "NetEqClockDriftPPM",
    "NetEqAddedZeroSamples",
    "NetEqMeanWaitingMs",
    "NetEqMedianWaitingMs",
    "NetEqMinWaitingMs",
    "NetEqMaxWaitingMs",
    "googCumulativeExpand",
    "googStutterDuration",
    "googStutterCounts",
    "MinAudioDelay",
    "MaxAudioDelay",
    "AvgAudioDelay",
    "AllAudioUplinkDelay",
    "AllAudioDownlinkDelay",
    "TwccLossRate",
    "TwccRtt",
    "TwccRttMax",
    "AudioReceiveQuality",
};

// Has no fields and keeps the base Equals, which compares the type alone, so any two of these ids
// are equal.
class BandwidthEstimationId : public StatsReport::IdBase {
 public:
  BandwidthEstimationId() : IdBase(StatsReport::kStatsReportTypeBwe) {}
  std::string ToString() const override { return "bweforvideo"; }
};

// An id made of a type and a text. A TypedIntId can have the same text form, such as "ssrc_7", yet
// the two are not equal because the casts in their Equals fail on each other.
class TypedId : public StatsReport::IdBase {
 public:
  TypedId(StatsReport::StatsType type, const std::string& id)
      : IdBase(type), id_(id) {}
  bool Equals(const IdBase& other) const override {
    // MakeId creates a RefCountedObject derived from the id class, so the check has to be a
    // dynamic_cast rather than a comparison of exact classes. It gives null for an unrelated kind,
    // which is tested before the field is read.
    auto* typed = dynamic_cast<const TypedId*>(&other);
    return IdBase::Equals(other) && typed && typed->id_ == id_;
  }
  std::string ToString() const override {
    // The type must be one of the enumerators: TypeToString returns null for others, and a
    // std::string cannot be built from null.
    return std::string(StatsReport::TypeToString(type())) + "_" + id_;
  }

 protected:
  const std::string id_;
};

class TypedIntId : public StatsReport::IdBase {
 public:
  TypedIntId(StatsReport::StatsType type, int id) : IdBase(type), id_(id) {}
  bool Equals(const IdBase& other) const override {
    auto* typed = dynamic_cast<const TypedIntId*>(&other);
    return IdBase::Equals(other) && typed && typed->id_ == id_;
  }
  std::string ToString() const override {
    return std::string(StatsReport::TypeToString(type())) + "_" +
           std::to_string(id_);
  }

 private:
  const int id_;
};

// Keeps the sending and receiving reports of one id apart. For the SSRC type, id "7" and kSend the
// text is "ssrc_7_send"; for kReceive it is "ssrc_7_recv".
class IdWithDirection : public TypedId {
 public:
  IdWithDirection(StatsReport::StatsType type, const std::string& id,
                  StatsReport::Direction direction)
      : TypedId(type, id), direction_(direction) {}
  bool Equals(const IdBase& other) const override {
    auto* directed = dynamic_cast<const IdWithDirection*>(&other);
    return TypedId::Equals(other) && directed &&
           directed->direction_ == direction_;
  }
  std::string ToString() const override {
    return TypedId::ToString() +
           (direction_ == StatsReport::kSend ? "_send" : "_recv");
  }

 private:
  const StatsReport::Direction direction_;
};

// The local flag survives only as the type, not in the text: a local and a remote candidate with
// id "x" both read "Cand-x", but they are unequal because TypedId::Equals compares the types
// first.
class CandidateId : public TypedId {
 public:
  CandidateId(bool local, const std::string& id)
      : TypedId(local ? StatsReport::kStatsReportTypeIceLocalCandidate
                      : StatsReport::kStatsReportTypeIceRemoteCandidate,
                id) {}
  std::string ToString() const override { return "Cand-" + id_; }
};

class ComponentId : public StatsReport::IdBase {
 public:
  // Delegates to the protected constructor, which takes the type as a parameter so that
  // CandidatePairId can reuse the fields under its own type.
  ComponentId(const std::string& content_name, int component)
      : ComponentId(StatsReport::kStatsReportTypeComponent, content_name,
                    component) {}
  bool Equals(const IdBase& other) const override {
    auto* component = dynamic_cast<const ComponentId*>(&other);
    return IdBase::Equals(other) && component &&
           component->component_ == component_ &&
           component->content_name_ == content_name_;
  }
  std::string ToString() const override {
    return "Channel-" + Suffix();
  }

 protected:
  ComponentId(StatsReport::StatsType type, const std::string& content_name,
              int component)
      : IdBase(type), content_name_(content_name), component_(component) {}
  // The part shared with the candidate pair text: content "audio" and component 1 give "audio-1",
  // hence "Channel-audio-1" here and "Conn-audio-1-0" for the pair with index 0.
  std::string Suffix() const {
    return content_name_ + "-" + std::to_string(component_);
  }

 private:
  const std::string content_name_;
  const int component_;
};

// Extends a component id by an index. A pair also passes the cast in ComponentId::Equals, but its
// different type keeps it from equalling the component it belongs to.
class CandidatePairId : public ComponentId {
 public:
  CandidatePairId(const std::string& content_name, int component, int index)
      : ComponentId(StatsReport::kStatsReportTypeCandidatePair, content_name,
                    component),
        index_(index) {}
  bool Equals(const IdBase& other) const override {
    auto* pair = dynamic_cast<const CandidatePairId*>(&other);
    return ComponentId::Equals(other) && pair && pair->index_ == index_;
  }
  std::string ToString() const override {
    return "Conn-" + Suffix() + "-" + std::to_string(index_);
  }

 private:
  const int index_;
};

// Makes a fresh object on each call and hands it over in an Id, which holds the reference. Two ids
// made from the same arguments are therefore different pointers and have to be compared with
// Equals.
template <class T, class... Args>
StatsReport::Id MakeId(Args&&... args) {
  return StatsReport::Id(
      new rtc::RefCountedObject<T>(std::forward<Args>(args)...));
}

}  // namespace

// Each constructor sets type_ together with the one union member that belongs to it. The accessors
// in the header do not check the tag, so a reader must look at type() before choosing one.
StatsReport::Value::Value(StatsValueName name, int value)
    : name_(name), type_(kInt) {
  value_.int_ = value;
}

StatsReport::Value::Value(StatsValueName name, int64_t value)
    : name_(name), type_(kInt64) {
  value_.int64_ = value;
}

StatsReport::Value::Value(StatsValueName name, float value)
    : name_(name), type_(kFloat) {
  value_.float_ = value;
}

// Copies the text to the heap; the destructor frees it. The caller's string may go away
// afterwards.
StatsReport::Value::Value(StatsValueName name, const std::string& value)
    : name_(name), type_(kString) {
  value_.string_ = new std::string(value);
}

// Stores the pointer without copying, and the destructor leaves it alone.
StatsReport::Value::Value(StatsValueName name, const char* static_value)
    : name_(name), type_(kStaticString) {
  value_.static_string_ = static_value;
}

StatsReport::Value::Value(StatsValueName name, bool value)
    : name_(name), type_(kBool) {
  value_.bool_ = value;
}

// The heap copy of the Id holds its own reference to the id object, and keeps the union free of
// members that need a constructor or destructor.
StatsReport::Value::Value(StatsValueName name, const Id& value)
    : name_(name), type_(kId) {
  value_.id_ = new Id(value);
}

// Only these two kinds own memory. Deleting the Id drops this value's reference; the id object
// lives on while others hold it.
StatsReport::Value::~Value() {
  if (type_ == kString) delete value_.string_;
  if (type_ == kId) delete value_.id_;
}

// The count starts at 0 and the first ValuePtr raises it to 1, so a Value must be created with new
// and be held by a ValuePtr. The decrement is not atomic, which confines all references to one
// thread.
rtc::RefCountReleaseStatus StatsReport::Value::Release() const {
  if (--ref_count_ == 0) {
    delete this;
    // The object is gone here, so nothing after the delete may touch a member.
    return rtc::RefCountReleaseStatus::kDroppedLastRef;
  }
  return rtc::RefCountReleaseStatus::kOtherRefsRemained;
}

// A stored 64-bit 5 equals an int 5: value_.int64_ is compared at full width, so a stored number
// beyond the int range matches no int.
bool StatsReport::Value::Equals(int value) const {
  return (type_ == kInt && value_.int_ == value) ||
         (type_ == kInt64 && value_.int64_ == value);
}

bool StatsReport::Value::Equals(int64_t value) const {
  return (type_ == kInt64 && value_.int64_ == value) ||
         (type_ == kInt && value_.int_ == static_cast<int>(value));
}

// Compares exactly, without a tolerance. A NaN equals nothing, itself included, so adding NaN
// again replaces the value each time.
bool StatsReport::Value::Equals(float value) const {
  return type_ == kFloat && value_.float_ == value;
}

bool StatsReport::Value::Equals(const std::string& value) const {
  return (type_ == kString && *value_.string_ == value) ||
         (type_ == kStaticString && value == value_.static_string_);
}

bool StatsReport::Value::Equals(const char* static_value) const {
  return (type_ == kStaticString && value_.static_string_ == static_value) ||
         (type_ == kString && *value_.string_ == static_value);
}

bool StatsReport::Value::Equals(bool value) const {
  return type_ == kBool && value_.bool_ == value;
}

// id_ points to an Id, hence the double dereference. Compares the id objects by their fields;
// neither Id may be null.
bool StatsReport::Value::Equals(const Id& value) const {
  return type_ == kId && (*value_.id_)->Equals(*value);
}

// The bound comes from the table itself: 183 gives the last text, while -1 and 184 give null.
const char* StatsReport::Value::DisplayName(int name) {
  if (name < 0 || name >= static_cast<int>(sizeof(kValueNames) /
                                           sizeof(kValueNames[0])))
    return nullptr;
  return kValueNames[name];
}

std::string StatsReport::Value::ToString() const {
  switch (type_) {
    case kInt: return std::to_string(value_.int_);
    case kInt64: return std::to_string(value_.int64_);
    case kFloat: {
      // A stream in its default format gives 6 significant digits, so 1234567 comes out as
      // "1.23457e+06"; std::to_string would print six decimals instead.
      std::ostringstream os;
      os << value_.float_;
      return os.str();
    }
    case kString: return *value_.string_;
    case kStaticString: return value_.static_string_;
    case kBool: return value_.bool_ ? "true" : "false";
    case kId: return (*value_.id_)->ToString();
  }
  // Every enumerator returns above; this covers a type_ outside the enum.
  return std::string();
}

StatsReport::Id StatsReport::NewBandwidthEstimationId() {
  return MakeId<BandwidthEstimationId>();
}

StatsReport::Id StatsReport::NewTypedId(StatsType type, const std::string& id) {
  return MakeId<TypedId>(type, id);
}

StatsReport::Id StatsReport::NewTypedIntId(StatsType type, int id) {
  return MakeId<TypedIntId>(type, id);
}

StatsReport::Id StatsReport::NewIdWithDirection(StatsType type,
                                                const std::string& id,
                                                Direction direction) {
  return MakeId<IdWithDirection>(type, id, direction);
}

StatsReport::Id StatsReport::NewCandidateId(bool local, const std::string& id) {
  return MakeId<CandidateId>(local, id);
}

StatsReport::Id StatsReport::NewComponentId(const std::string& content_name,
                                            int component) {
  return MakeId<ComponentId>(content_name, component);
}

StatsReport::Id StatsReport::NewCandidatePairId(
    const std::string& content_name, int component, int index) {
  return MakeId<CandidatePairId>(content_name, component, index);
}

const char* StatsReport::TypeToString(int type) {
  if (type < 0 ||
      type >= static_cast<int>(sizeof(kTypeNames) / sizeof(kTypeNames[0])))
    return nullptr;
  return kTypeNames[type];
}

// Common path of the typed Add methods. T selects both the Equals overload and the Value
// constructor, so it decides the stored type. An equal value keeps the old object and its type:
// AddInt of 5 after AddInt64 of 5 leaves a kInt64 value.
template <class T>
void StatsReport::AddValue(StatsValueName name, const T& value) {
  auto it = values_.find(name);
  if (it != values_.end() && it->second->Equals(value)) return;
  // Replaces the whole Value, as name, type and content are never changed in place. The new one is
  // built before the old reference is dropped. A raw pointer from FindValue dangles afterwards
  // unless a ValuePtr also holds the old value.
  values_[name] = ValuePtr(new Value(name, value));
}

void StatsReport::AddString(StatsValueName name, const std::string& value) {
  AddValue(name, value);
}

void StatsReport::AddStaticString(StatsValueName name, const char* value) {
  AddValue(name, value);
}

void StatsReport::AddInt64(StatsValueName name, int64_t value) {
  AddValue(name, value);
}

void StatsReport::AddInt(StatsValueName name, int value) {
  AddValue(name, value);
}

void StatsReport::AddFloat(StatsValueName name, float value) {
  AddValue(name, value);
}

void StatsReport::AddBoolean(StatsValueName name, bool value) {
  AddValue(name, value);
}

void StatsReport::AddId(StatsValueName name, const Id& value) {
  AddValue(name, value);
}

// The report keeps ownership; the pointer is good until that name's value is replaced or the
// report is destroyed.
const StatsReport::Value* StatsReport::FindValue(StatsValueName name) const {
  auto it = values_.find(name);
  return it == values_.end() ? nullptr : it->second.get();
}

// The list holds raw pointers, so the reports are deleted here, and every pointer handed out by
// the methods below ends with the collection.
StatsCollection::~StatsCollection() {
  for (StatsReport* report : list_) delete report;
}

// Reports are separate heap objects, so later insertions do not move them. With a duplicate id,
// Find keeps returning the earlier report, and the new one is reached only through this pointer or
// by iteration.
StatsReport* StatsCollection::InsertNew(const StatsReport::Id& id) {
  list_.push_back(new StatsReport(id));
  return list_.back();
}

StatsReport* StatsCollection::FindOrAddNew(const StatsReport::Id& id) {
  StatsReport* found = Find(id);
  return found ? found : InsertNew(id);
}

StatsReport* StatsCollection::ReplaceOrAddNew(const StatsReport::Id& id) {
  // Iterates by reference to the pointer, so the assignment below changes the list entry itself
  // and the report keeps its position.
  for (StatsReport*& report : list_) {
    if (report->id()->Equals(*id)) {
      // Built before the delete because it takes its id from the old report. |id| may itself be a
      // reference to that report's id, so it must not be used after the delete. Earlier pointers
      // to the old report become invalid.
      StatsReport* replacement = new StatsReport(report->id());
      delete report;
      report = replacement;
      return replacement;
    }
  }
  return InsertNew(id);
}

// A linear search, so its cost grows with the number of reports. |id| must not be null once the
// list has entries, since it is dereferenced for the comparison.
StatsReport* StatsCollection::Find(const StatsReport::Id& id) {
  for (StatsReport* report : list_) {
    if (report->id()->Equals(*id)) return report;
  }
  return nullptr;
}

}  // namespace webrtc
