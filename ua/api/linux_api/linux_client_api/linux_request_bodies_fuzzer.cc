// Feeds arbitrary bytes as a request payload to every body reader and to the
// masking of logged bodies: none may throw, crash or read past the payload.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ua/api/linux_api/linux_client_api/linux_request_bodies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that a read past the payload is caught.
  std::vector<char> payload(data, data + size);
  const char* text = payload.data();
  const uint32_t length = static_cast<uint32_t>(payload.size());

  LinuxAuthInfo auth;
  LinuxJoinConfig config;
  ReadJoinInfo(text, length, &auth, &config);
  LinuxPublishConfig publish;
  ReadPublishInfo(text, length, &publish);
  int source_type = 2, render_mode = 2, volume = 100;
  bool enable = false;
  unsigned sample_rate = 0, channels = 0;
  ReadExternalVideoSourceInfo(text, length, &source_type, &enable, &render_mode);
  ReadSourceType(text, length, &source_type);
  ReadExternalAudioSourceInfo(text, length, &enable, &sample_rate, &channels);
  ReadVolume(text, length, &volume);
  std::vector<std::string> user_ids;
  ReadUserIds(text, length, &user_ids);
  WatermarkRequest watermark;
  ReadWatermarkInfo(text, length, &watermark);
  ReadWatermarkSourceType(text, length, &source_type);
  MaskedBodyForLog(text, length);
  return 0;
}
