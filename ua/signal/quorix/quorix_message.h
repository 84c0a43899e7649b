#ifndef UA_SIGNAL_QUORIX_QUORIX_MESSAGE_H_
#define UA_SIGNAL_QUORIX_QUORIX_MESSAGE_H_

// The one record every signalling request, answer and push passes through.
// Builders fill one and write it as a WebSocket envelope (ToJson) or as an
// HTTP body (ToBodyJson); the reader fills a fresh one from a received text
// (Parse). Members are shared values: absent when empty; a copy shares them.

#include <memory>
#include <string>
#include <vector>

#include "ua/signal/quorix/quorix_configure.h"
#include "ua/signal/quorix/quorix_message_header.h"
#include "ua/signal/quorix/quorix_message_records.h"

struct JTreeObject;

class QuorixMessage {
 public:
  // Every member absent.
  QuorixMessage() = default;
  // Shallow: every member refers to the source's value.
  QuorixMessage(const QuorixMessage&) = default;
  QuorixMessage& operator=(const QuorixMessage&) = default;

  QUORIX_ACCESSORS(QuorixText, MessageType, messagetype_)
  QUORIX_ACCESSORS(std::shared_ptr<QuorixMessageHeader>, Header, header_)
  QUORIX_ACCESSORS(std::shared_ptr<QuorixConfigure>, Configure, configure_)
  // The envelope {"messagetype","header","body"}; compact unless `pretty`.
  // The empty text when it cannot be made.
  virtual std::string ToJson(bool pretty) const;
  QUORIX_ACCESSORS(QuorixInt32, Code, code_)
  QUORIX_ACCESSORS(QuorixUint64, Server, server_)
  QUORIX_ACCESSORS(std::shared_ptr<QuorixMessageData>, Data, data_)
  QUORIX_ACCESSORS(QuorixFlag, Video, video_)
  QUORIX_ACCESSORS(QuorixFlag, Audio, audio_)
  QUORIX_ACCESSORS(std::shared_ptr<QuorixJsep>, Jsep, jsep_)
  QUORIX_ACCESSORS(QuorixList<QuorixPublishStream>, PublishStreams,
                   publish_streams_)
  QUORIX_ACCESSORS(QuorixList<QuorixSubscribeStream>, SubscribeStreams,
                   subscribe_streams_)
  QUORIX_ACCESSORS(QuorixFlag, Completed, completed_)
  QUORIX_ACCESSORS(std::shared_ptr<QuorixCandidate>, Candidate, candidate_)
  QUORIX_ACCESSORS(QuorixText, ContentType, content_type_)
  QUORIX_ACCESSORS(QuorixText, Content, content_)
  QUORIX_ACCESSORS(std::shared_ptr<QuorixStatus>, Status, status_)
  virtual QuorixUint64 GetSeq() const { return seq_; }
  virtual void SetClientrole(QuorixText value) { clientrole_ = std::move(value); }
  virtual QuorixText GetClientrole() const { return clientrole_; }
  virtual void SetSeq(QuorixUint64 value) { seq_ = std::move(value); }
  QUORIX_ACCESSORS(QuorixText, Event, event_)
  // Fills this message from a received text. True when it holds a code
  // afterwards: in effect, when the text is a JSON object with a numeric
  // "code". Writes no log line.
  virtual bool Parse(const std::string& text);
  // The flat HTTP request body; compact unless `pretty`. The empty text when
  // it cannot be made.
  virtual std::string ToBodyJson(bool pretty) const;
  // A new message sharing every member's value with this one.
  virtual std::shared_ptr<QuorixMessage> Clone() const;
  virtual void SetRole(std::shared_ptr<QuorixRole> value) { role_ = std::move(value); }
  virtual std::shared_ptr<QuorixRole> GetRole() const { return role_; }
  virtual ~QuorixMessage() = default;

 private:
  QuorixText messagetype_;
  std::shared_ptr<QuorixMessageHeader> header_;
  std::shared_ptr<QuorixConfigure> configure_;
  QuorixInt32 code_;
  QuorixUint64 server_;  // Read only; no writer emits it.
  std::shared_ptr<QuorixMessageData> data_;
  QuorixFlag video_;
  QuorixFlag audio_;
  std::shared_ptr<QuorixJsep> jsep_;
  QuorixFlag completed_;
  std::shared_ptr<QuorixCandidate> candidate_;
  QuorixList<QuorixPublishStream> publish_streams_;
  QuorixList<QuorixSubscribeStream> subscribe_streams_;
  QuorixText content_type_;
  QuorixText content_;
  std::shared_ptr<QuorixStatus> status_;
  QuorixUint64 seq_;
  QuorixText event_;
  QuorixText clientrole_;  // The HTTP body's "clientrole".
  std::shared_ptr<QuorixRole> role_;  // The WebSocket body's "clientrole".
};

// Reads "data.mediastatus" of a parsed root object into `data`'s mediastatus.
// True when it stored a non-empty list; otherwise `data` is left unchanged.
bool ParseMediaStatusList(const JTreeObject* root,
                          const std::shared_ptr<QuorixMessageData>& data);

// The message texts a received text carries: the elements of a non-empty
// "data.datalist" array written back as compact JSON, otherwise the text
// itself. Never empty.
std::vector<std::string> ParseLongPollDataList(const std::string& text);

#endif  // UA_SIGNAL_QUORIX_QUORIX_MESSAGE_H_
