#ifndef UA_SIGNAL_QUORIX_QUORIX_MESSAGE_RECORDS_H_
#define UA_SIGNAL_QUORIX_QUORIX_MESSAGE_RECORDS_H_

// The plain sub-records of a signalling message and its "data" part. Every
// member is optional and shared: an empty pointer means absent, and a present
// empty text differs from an absent one on the wire. A value is never changed
// in place once set; a changed value is a new value set in its place, so
// records may be shared between threads (the reference counts are atomic)
// but are filled by one thread before they are handed on.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using QuorixText = std::shared_ptr<std::string>;
using QuorixFlag = std::shared_ptr<bool>;
using QuorixInt32 = std::shared_ptr<int32_t>;
using QuorixUint64 = std::shared_ptr<uint64_t>;
// A list of shared records.
template <typename Record>
using QuorixList = std::shared_ptr<std::vector<std::shared_ptr<Record>>>;
// A list of shared texts.
using QuorixSharedTextList = std::shared_ptr<std::vector<QuorixText>>;
// A list of texts held by value.
using QuorixTextList = std::shared_ptr<std::vector<std::string>>;

// Getter and setter of one shared member. Getters hand out another reference
// to the value (empty when absent); setters store the reference given, and an
// empty one makes the member absent. Neither copies the value.
#define QUORIX_ACCESSORS(Type, Name, member)         \
  virtual Type Get##Name() const { return member; } \
  virtual void Set##Name(Type value) { member = std::move(value); }

struct QuorixJsep {
  QuorixText type;
  QuorixText sdp;
};

struct QuorixCandidate {
  QuorixUint64 sdpMLineIndex;
  QuorixText sdpMid;
  QuorixText candidate;
};

struct QuorixStatus {
  QuorixText userid;
  QuorixText status;
};

struct QuorixRole {
  QuorixText clientrole;
};

struct QuorixPublishStream {
  QuorixText mslabel;
  QuorixText label;
  QuorixText type;
  QuorixText state;
  QuorixInt32 temporalLayers;
  QuorixInt32 substreams;
  QuorixText videoprofile;
  QuorixText audioprofile;
};

struct QuorixSubscribeStream {
  QuorixText mslabel;
  QuorixText label;
  QuorixText type;
  QuorixInt32 temporalLayer;
  QuorixInt32 substream;
  QuorixText videoprofile;
  QuorixText audioprofile;
};

struct QuorixPublisherInfo {
  QuorixText userid;
  QuorixText session;
  QuorixText callid;
  QuorixText displayName;
  QuorixList<QuorixPublishStream> streams;
};

struct QuorixPeer {
  QuorixText userid;
  QuorixText displayname;
  QuorixText session;
};

struct QuorixSlbEntry {
  QuorixText url;
  QuorixSharedTextList ips;
};

struct QuorixCdn {
  QuorixTextList pull_streams;
};

struct QuorixTurnCredential {
  QuorixText username;
  QuorixText password;  // Secret.
};

struct QuorixVeskCredential {
  QuorixText access_key_id;
  QuorixText access_key_secret;  // Secret.
  QuorixText security_token;     // Secret.
  QuorixText region_endpoint;
  QuorixText project;
  QuorixText log_store_stats;
  QuorixText log_store_debug;
  QuorixUint64 expiration;
};

struct QuorixBrixCredential {
  QuorixText access_key_id;
  QuorixText access_key_secret;  // Secret.
  QuorixText security_token;     // Secret.
  QuorixText region_endpoint;
  QuorixText bucket_name;
  QuorixUint64 expiration;
};

struct QuorixMediaStatus {
  QuorixText callid;
  QuorixText sfutid;
  QuorixInt32 bweStatus;
  QuorixInt32 bitrate;
  QuorixInt32 lossrate;
  QuorixInt32 rtt;
  QuorixText ccStatus;
  QuorixText queueDelayStatus;
};

// The "data" part of an answer or push. The reader fills every member; the
// writers emit only event, contentType, content, seq and slb_ips.
struct QuorixMessageData {
  QuorixText appid;
  QuorixText nonce;
  QuorixUint64 timestamp;
  QuorixText key;
  QuorixTextList gslb;
  QuorixList<QuorixSlbEntry> slb_ips;  // From "slb_ips", else "slbs".
  std::shared_ptr<QuorixCdn> cdn;
  QuorixText auth;
  QuorixTextList servers;
  QuorixText token;  // Secret.
  QuorixText userid;
  QuorixText session;
  QuorixText tid;  // "Tid" wins over "tid".
  QuorixTextList routers;
  QuorixText credential;  // Secret.
  QuorixText event;
  QuorixFlag noresponse;
  QuorixText contentType;
  QuorixText content;
  QuorixList<QuorixPublisherInfo> publishers;
  QuorixText callid;
  QuorixText callee;
  QuorixInt32 code;
  QuorixText description;
  std::shared_ptr<QuorixJsep> jsep;
  std::shared_ptr<QuorixTurnCredential> turn;
  QuorixList<QuorixPeer> peers;
  QuorixList<QuorixSubscribeStream> streams;
  std::shared_ptr<QuorixVeskCredential> vesk;
  std::shared_ptr<QuorixBrixCredential> brix;
  QuorixInt32 sessions;
  QuorixList<QuorixStatus> status;
  QuorixUint64 seq;
  QuorixText enckeyversion;
  QuorixText enckey;  // Payload key of the WebSocket cipher; secret.
  QuorixText enckeyexpire;
  QuorixText agentuid;
  QuorixList<QuorixMediaStatus> mediastatus;
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_MESSAGE_RECORDS_H_
