#ifndef UA_API_LINUX_API_LINUX_CLIENT_API_LINUX_REQUEST_BODIES_H_
#define UA_API_LINUX_API_LINUX_CLIENT_API_LINUX_REQUEST_BODIES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "ua/api/linux_api/linux_client_api/linux_engine_records.h"

// Readers of the engine library's request bodies. Each takes a request's
// payload and returns true when the body was read; on false every output
// keeps the value the caller gave it. A body is read when it is a JSON
// object whose members, where present, have types their conversions take
// (see JsonMemberReader); absent members keep the caller's values.

// Join and pre-init: "auth" and "config", each only when present.
bool ReadJoinInfo(const char* payload, uint32_t length, LinuxAuthInfo* auth,
                  LinuxJoinConfig* config);
bool ReadPublishInfo(const char* payload, uint32_t length, LinuxPublishConfig* config);
bool ReadExternalVideoSourceInfo(const char* payload, uint32_t length, int* source_type,
                                 bool* enable, int* render_mode);
// Pushed video frame: the queue's source type.
bool ReadSourceType(const char* payload, uint32_t length, int* source_type);
bool ReadExternalAudioSourceInfo(const char* payload, uint32_t length, bool* enable,
                                 unsigned* sample_rate, unsigned* channels);
bool ReadVolume(const char* payload, uint32_t length, int* volume);
bool ReadUserIds(const char* payload, uint32_t length, std::vector<std::string>* user_ids);

// Add-watermark request: by URL, or by the image taken from the watermark
// queue.
struct WatermarkRequest {
  bool by_url = false;
  int source_type = 0;
  std::string image_url;
  int64_t image_data = 0;  // the application's buffer address; informative
  int image_length = 0;
  LinuxWatermarkOptions options;
};
// False also when "sourceType" is absent.
bool ReadWatermarkInfo(const char* payload, uint32_t length, WatermarkRequest* request);
bool ReadWatermarkSourceType(const char* payload, uint32_t length, int* source_type);

// The media player and audio profile bodies are read by their handlers
// with ParseJsonObject and JsonMemberReader.

// The body as a log line may show it: the values of every "token" and
// "nonce" member replaced by a mask. A body that is not a JSON object is
// not shown at all.
std::string MaskedBodyForLog(const char* payload, uint32_t length);

#endif  // UA_API_LINUX_API_LINUX_CLIENT_API_LINUX_REQUEST_BODIES_H_
