#include "ua/signal/quorix_ws/quorix_ws_payload_key_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "ua/base/http_client.h"
#include "ua/base/http_utils.h"
#include "ua/signal/quorix/quorix_message_codec.h"
#include "ua/signal/quorix_ws/quorix_aes/quorix_aes.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/stringencode.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace {

rtc::Mutex g_local_key_mutex;
std::string g_local_key RTC_GUARDED_BY(g_local_key_mutex) = "KivRtcLocalKey16";

std::string Text(const QuorixEncryptData& buffer) {
  if (buffer.data() == nullptr) return std::string();
  // Up to the first zero byte, as the record is a text.
  return std::string(reinterpret_cast<const char*>(buffer.data()),
                     strnlen(reinterpret_cast<const char*>(buffer.data()),
                             static_cast<size_t>(buffer.length())));
}

std::shared_ptr<QuorixEncryptData> Buffer(const std::string& text) {
  auto buffer = std::make_shared<QuorixEncryptData>();
  buffer->SetData(reinterpret_cast<const uint8_t*>(text.data()),
                  static_cast<int32_t>(text.size()));
  return buffer;
}

// An id becomes part of a file name only when it cannot leave the storage
// directory or name another file: no separator, no NUL, not "." or "..".
bool FitForFileName(const std::string& id) {
  return !id.empty() && id.find('/') == std::string::npos &&
         id.find('\0') == std::string::npos && id.find("..") == std::string::npos;
}

std::string Escape(const std::string& value) {
  std::string out(value.size() * 3 + 1, '\0');
  const size_t n = rtc::url_encode(&out[0], out.size(), value.data(), value.size());
  out.resize(n);
  return out;
}

// Replaces the file in one step: a reader sees the old record or the new
// one, never a part; the record is readable by its owner only.
bool WriteAtomically(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp." + std::to_string(getpid());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const bool written = done == text.size() && fsync(fd) == 0;
  close(fd);
  if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

std::string ReadFile(const std::string& path) {
  std::string text;
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return text;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0) text.append(chunk, n);
  fclose(file);
  return text;
}

}  // namespace

bool SetQuorixWsLocalKey(const std::string& key) {
  if (key.size() != 16) return false;
  rtc::MutexLock lock(&g_local_key_mutex);
  g_local_key = key;
  return true;
}

std::string GetQuorixWsLocalKey() {
  rtc::MutexLock lock(&g_local_key_mutex);
  return g_local_key;
}

QuorixWsPayloadKeyStore::QuorixWsPayloadKeyStore(const std::string& root_path) {
  std::string directory = root_path + "/Kiv_RTC_INFO/";
  if (!root_path.empty() && EnsureDirectory(directory)) directory_ = directory;
  RTC_LOG(LS_INFO) << "dir=" << root_path;
}

std::string QuorixWsPayloadKeyStore::RecordPath(const std::string& appid,
                                                const std::string& userid) const {
  if (directory_.empty() || !FitForFileName(appid) || !FitForFileName(userid)) {
    return std::string();
  }
  return directory_ + "KEY_INFO" + "_" + appid + "_" + userid;
}

QuorixWsPayloadKey QuorixWsPayloadKeyStore::GetEncryptKey(const QuorixWsConnectionRecord& record) {
  AesEncrypt cipher;
  const std::string local_key = GenerateLocalEncryptKey(record.appid, record.userid);
  if (cipher.SetKey(reinterpret_cast<const uint8_t*>(local_key.data()),
                    static_cast<int32_t>(local_key.size())) != 0) {
    RTC_LOG(LS_ERROR) << "GetEncryptKey::SetKey Fail--2.";
    return QuorixWsPayloadKey();
  }
  std::string reply;
  const std::string saved = ReadEncryptKeyRecord(record.appid, record.userid);
  if (!saved.empty()) {
    auto plain = std::make_shared<QuorixEncryptData>();
    if (cipher.Decrypt(Buffer(saved), plain) == 0) {
      reply = Text(*plain);
    } else {
      RTC_LOG(LS_ERROR) << "Decrypt fail. key=";
    }
  }
  bool save = false;
  if (reply.empty()) {
    reply = DownloadEncryptKey(record);
    if (reply.empty()) {
      RTC_LOG(LS_ERROR) << "GetEncryptKey Failed.";
      return QuorixWsPayloadKey();
    }
    save = true;
  }
  QuorixWsPayloadKey key = ParseEncryptKeyReply(reply);
  if (StringToDatetime(key.expire) < time(nullptr)) {
    RTC_LOG(LS_INFO) << "GetEncryptKey:: key is expired. time=" << key.expire;
    reply = DownloadEncryptKey(record);
    if (reply.empty()) {
      RTC_LOG(LS_ERROR) << "GetEncryptKey DownloadEncryptKey Failed.";
      return QuorixWsPayloadKey();
    }
    key = ParseEncryptKeyReply(reply);
    save = true;
  }
  if (save) {
    auto sealed = std::make_shared<QuorixEncryptData>();
    if (cipher.Encrypt(Buffer(reply), sealed) != 0) {
      RTC_LOG(LS_ERROR) << "Encrypt fail. key=";
    }
    SaveEncryptKey(record.appid, record.userid, Text(*sealed));
  }
  return key;
}

int QuorixWsPayloadKeyStore::SaveEncryptKey(const std::string& appid, const std::string& userid,
                                            const std::string& text) {
  const std::string name = "KEY_INFO_" + appid + "_" + userid;
  if (appid.empty() || userid.empty()) return -1;
  const std::string path = RecordPath(appid, userid);
  if (path.empty()) {
    RTC_LOG(LS_WARNING) << "SaveEncryptKey: no record for ids unfit for a file name";
    return -1;
  }
  if (text.empty()) {
    RTC_LOG(LS_INFO) << "SaveEncryptKey::Clear the key data.key_path=" << name;
  }
  return WriteAtomically(path, text) ? 0 : -1;
}

std::string QuorixWsPayloadKeyStore::ReadEncryptKeyRecord(const std::string& appid,
                                                          const std::string& userid) {
  const std::string path = RecordPath(appid, userid);
  return path.empty() ? std::string() : ReadFile(path);
}

std::string QuorixWsPayloadKeyStore::GenerateLocalEncryptKey(const std::string& appid,
                                                             const std::string& userid) {
  RTC_LOG(LS_INFO) << "GenerateLocalEncryptKey---appid=" << appid << ",userid=" << userid;
  return GetQuorixWsLocalKey();
}

std::string QuorixWsPayloadKeyStore::DownloadEncryptKey(const QuorixWsConnectionRecord& record) {
  // Every value is escaped: the ids and the token come from the application
  // and must not add or change query parameters.
  std::string url = "https://" + record.agentHost + "/createEncryptionKey/" + "v1/" + "?";
  url += "appid=" + Escape(record.appid);
  url += "&channelid=" + Escape(record.room);
  url += "&session=" + Escape(record.session);
  url += "&userid=" + Escape(record.userid);
  url += "&nonce=" + Escape(record.nonce);
  char timestamp[32];
  snprintf(timestamp, sizeof(timestamp), "%llu", static_cast<unsigned long long>(record.timestamp));
  url += std::string("&timestamp=") + timestamp;
  url += "&token=" + Escape(record.token);
  url += record.tokenSid ? "&tokensid=true" : "&tokensid=false";
  url += "&tid=" + CreateRandomIdString(reinterpret_cast<intptr_t>(this), 12, "");
  HttpClient client;
  // Only an address pins the host: pinning a name to itself resolves nothing.
  const std::string reply = client.PostJson(url, record.agentIp, 0);
  RTC_LOG(LS_INFO) << "DownloadEncryptKey::key=";
  return reply;
}

QuorixWsPayloadKey QuorixWsPayloadKeyStore::ParseEncryptKeyReply(const std::string& reply) {
  QuorixWsPayloadKey key;
  auto codec = CreateQuorixMessageCodec();
  auto message = codec->CreateMessage();
  if (!message->Parse(reply) || !message->GetCode() || *message->GetCode() != 0 ||
      !message->GetData()) {
    return key;
  }
  const QuorixMessageData& data = *message->GetData();
  if (data.enckey) key.key = *data.enckey;
  if (data.enckeyversion) key.version = *data.enckeyversion;
  if (data.enckeyexpire) key.expire = *data.enckeyexpire;
  return key;
}

time_t QuorixWsPayloadKeyStore::StringToDatetime(const std::string& text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second);
  tm local = {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = 0;
  const time_t result = mktime(&local);
  RTC_LOG(LS_INFO) << "StringToDatetime. time=" << static_cast<int64_t>(result);
  return result;
}
