#ifndef UA_PROVIDER_MODULES_PARTICIPANT_RECORDS_H_
#define UA_PROVIDER_MODULES_PARTICIPANT_RECORDS_H_

#include <stdint.h>

#include <string>
#include <vector>

// The records in which the server's pushes about other participants reach the
// SDK core. The provider owns them and frees them after the report returns:
// a listener that keeps any of it must copy it.

struct ParticipantInfo {
  std::string user_id;
  std::string display;
  std::string session;
};

struct ParticipantCallInfo {
  std::string user_id;
  std::string session;
  std::string call_id;
};

struct SubscribedStreamInfo {
  std::string mslabel;
  std::string label;
  std::string type;
  std::string videoprofile;
  std::string audioprofile;
};

struct ParticipantSubscribeInfo {
  std::string user_id;
  std::string session;
  std::vector<SubscribedStreamInfo> streams;
};

// The first two texts are the status and the user id; the last two stay empty.
struct ParticipantStatusInfo {
  std::string status;
  std::string user_id;
  std::string reserved1 = {};
  std::string reserved2 = {};
};

struct RemoteTrackInfo {
  std::string track_label;
  std::string type;
  int32_t temporal_layers = 0;
  int32_t sub_streams = 0;
  int32_t track_toggle = 0;  // 1 when announced "active"
  std::string video_profile;
  std::string audio_profile;
};

struct RemoteStreamInfo {
  static constexpr int kMaxTracks = 16;
  std::string stream_label;
  int32_t track_count = 0;
  RemoteTrackInfo tracks[kMaxTracks];
};

struct RemotePublisherInfo {
  static constexpr int kMaxStreams = 16;
  std::string user_id;
  std::string session;
  std::string call_id;
  std::string display;
  int32_t stream_count = 0;
  RemoteStreamInfo streams[kMaxStreams];
};

// The error record of ProviderEventListener::OnError; lives for the call only.
struct ProviderErrorInfo {
  int32_t code = 0;
  std::string message;
};

#endif  // UA_PROVIDER_MODULES_PARTICIPANT_RECORDS_H_
