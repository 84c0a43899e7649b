#ifndef UA_SIGNAL_QUORIX_WS_QUORIX_WS_PAYLOAD_KEY_STORE_H_
#define UA_SIGNAL_QUORIX_WS_QUORIX_WS_PAYLOAD_KEY_STORE_H_

#include <ctime>
#include <string>

#include "ua/signal/quorix_ws/quorix_ws_connection_record.h"

// The 16-character local key that protects the saved payload key record. A
// process-wide setting (the same on every run, so that one run reads what the
// previous one saved); another length is refused (false).
bool SetQuorixWsLocalKey(const std::string& key);
std::string GetQuorixWsLocalKey();

// The payload key of a WebSocket signalling session: the key, its version
// and its expiry text, all empty when none could be had.
struct QuorixWsPayloadKey {
  std::string key;
  std::string version;
  std::string expire;
};

// Keeps the payload key in a record per application and user, encrypted with
// the local key, in `<root>/Kiv_RTC_INFO/`, and downloads a new one over
// HTTPS from the agent host when the record is missing, unreadable or
// expired. Nothing is cached between calls. Used on one thread; the download
// blocks it for one request. No key, reply, record or local key is logged.
class QuorixWsPayloadKeyStore {
 public:
  explicit QuorixWsPayloadKeyStore(const std::string& root_path);
  QuorixWsPayloadKeyStore(const QuorixWsPayloadKeyStore&) = delete;
  QuorixWsPayloadKeyStore& operator=(const QuorixWsPayloadKeyStore&) = delete;

  // The key for the record's application and user: saved, else downloaded
  // (and saved); an expired one is downloaded again once.
  QuorixWsPayloadKey GetEncryptKey(const QuorixWsConnectionRecord& record);
  // Writes (an empty text clears) the record of the two ids: 0, or -1 when
  // an id is empty or unfit for a file name, or the write failed.
  int SaveEncryptKey(const std::string& appid, const std::string& userid,
                     const std::string& text);
  // The saved text; empty when an id is empty or unfit, or nothing is saved.
  std::string ReadEncryptKeyRecord(const std::string& appid, const std::string& userid);
  // The local key (the ids do not enter it).
  std::string GenerateLocalEncryptKey(const std::string& appid, const std::string& userid);
  // The key reply body of the agent host, empty on failure.
  std::string DownloadEncryptKey(const QuorixWsConnectionRecord& record);
  // The key triple of a reply with "code" 0 and "data"; empty otherwise.
  static QuorixWsPayloadKey ParseEncryptKeyReply(const std::string& reply);
  // "%d-%d-%d %d:%d:%d" in local time without daylight saving time, as
  // seconds since the epoch; fields it cannot read count as 0.
  static time_t StringToDatetime(const std::string& text);

  const std::string& directory() const { return directory_; }

 private:
  std::string RecordPath(const std::string& appid, const std::string& userid) const;

  std::string directory_;  // ends in '/', empty when it could not be made
};

#endif  // UA_SIGNAL_QUORIX_WS_QUORIX_WS_PAYLOAD_KEY_STORE_H_
