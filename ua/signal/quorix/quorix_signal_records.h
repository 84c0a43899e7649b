#ifndef UA_SIGNAL_QUORIX_QUORIX_SIGNAL_RECORDS_H_
#define UA_SIGNAL_QUORIX_QUORIX_SIGNAL_RECORDS_H_

// Plain value records that pass between the provider's signal client, the
// session facade and the two signalling sessions: the arguments of the
// session operations and the records the listener callbacks carry. Every
// record is copied member by member; none holds a pointer into its caller.
// The token, nonce, TURN password and credential secrets are carried here and
// never written to a log.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ua/base/sts_info.h"

using QuorixAddressMap = std::map<std::string, std::vector<std::string>>;

struct TurnCredentialInfo {
  std::string username;
  std::string password;  // Secret.
};

// The join authentication of a channel, given to gslbAuth and stsUpdate.
struct AuthInfo {
  std::string channel;
  std::string user_id;
  std::string appid;
  std::string nonce;  // Secret.
  uint64_t timestamp = 0;
  std::string token;  // Secret.
  std::string session;
  bool generate_session = false;  // The SDK core made the session id itself.
  std::vector<std::string> gslb;  // Allocation server hosts.
  QuorixAddressMap gslbAddresses;  // Allocation host -> resolved addresses.
  std::vector<std::string> agent;
  QuorixAddressMap agentAddresses;
  TurnCredentialInfo turnCredentialInfo;
  bool tcpTurn = false;
  int32_t channelProfile = 0;
};

// The parameters of a join without a prior allocation (WebSocket session).
struct JoinDirectInfo {
  std::string room;
  std::string userid;
  std::string appid;
  std::string nonce;  // Secret.
  uint64_t timestamp = 0;
  std::string token;  // Secret.
  std::string session;
  bool tokenSid = false;
  std::vector<std::string> gslb;
  QuorixAddressMap gslbAddresses;
  std::vector<std::string> agent;
  QuorixAddressMap agentAddresses;
  TurnCredentialInfo turnCredentialInfo;
  bool tcpTurn = false;
  bool downlinkSimulcastCamera = false;
  bool subSuperStreamEnable = false;
  std::string displayName;
  bool enable1v1Singlestream = false;
  bool enableBweStatusReport = false;
  int32_t channelProfile = 0;
  int32_t clientRole = 0;
  bool enableVideoAdaptNackRS = false;
};

struct PublishStreamInfo {
  std::string mslabel;
  std::string label;
  std::string type;
  std::string state;  // "active" or "inactive".
  int32_t temporalLayers = 0;
  int32_t substreams = 0;
  std::string videoprofile;
  std::string audioprofile;
};

struct SubscribeStreamInfo {
  std::string mslabel;
  std::string label;
  std::string type;
  int32_t temporalLayer = 0;
  int32_t substream = 0;
  std::string videoprofile;
  std::string audioprofile;
};

// Which temporary credentials stsUpdate asks for.
struct QuorixStsFlags {
  bool veskToken = false;  // The log service's.
  bool brixToken = false;  // Object storage's.
};

// The switches of the HTTP session's join request.
struct QuorixJoinConfig {
  bool downlinkSimulcastCamera = false;  // "DownlinkStreamMerge"
  bool subSuperStreamEnable = false;     // "SubSuperStreamEnable"
  std::string displayName;               // "&display-name="
  bool enable1v1Singlestream = false;    // "1v1TccForwardEnable"
  bool enableBweStatusReport = false;    // "EnableBWEStatusReport"
  int32_t channelProfile = 0;            // 2 cdn_live, 1 interactive_live, else communication
  int32_t clientRole = 0;                // 0 interactive, else live
  bool enableVideoAdaptNackRS = false;   // "EnableVideoNackFECV1"
};

// A user's status: the status text, then whose it is.
struct QuorixUserStatus {
  std::string status;
  std::string userid;
};

// The timing record of the last measured signalling connection or request.
struct QuorixConnectInfo {
  std::string tid;
  int32_t sendCount = 0;
  int32_t connectCount = 0;
  int32_t dnsMs = 0;
  int32_t connectMs = 0;
  int32_t sslMs = 0;
  int32_t totalMs = 0;
};

// One entry of a publishers or unpublish push.
struct PublisherInfo {
  std::string userid;
  std::string session;
  std::string callid;
  std::string displayName;
  std::vector<PublishStreamInfo> streams;
};

// One entry of a subscribe or unsubscribe push.
struct SubscriberInfo {
  std::string userid;
  std::string session;
  std::string callid;
  std::string callee;
  std::vector<SubscribeStreamInfo> streams;
};

// One entry of a join or leave push.
struct PeerInfo {
  std::string userid;
  std::string displayname;
  std::string session;
};

// One entry of a media status report.
struct MediaStatusInfo {
  std::string callid;
  int32_t bweStatus = 0;
  int32_t bitrate = 0;
  int32_t lossrate = 0;
  int32_t rtt = 0;
  std::string ccStatus;
  std::string queueDelayStatus;
  int64_t receiveTimeMs = 0;
};

// The names the signalling stacks and the provider use for the same records.
using StsUpdateFlags = QuorixStsFlags;
using JoinChannelConfig = QuorixJoinConfig;
using StatusInfo = QuorixUserStatus;
using PeerStatusInfo = QuorixUserStatus;

#endif  // UA_SIGNAL_QUORIX_QUORIX_SIGNAL_RECORDS_H_
