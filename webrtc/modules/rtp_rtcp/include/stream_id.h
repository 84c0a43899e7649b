#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_STREAM_ID_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_STREAM_ID_H_

#include <stddef.h>

#include <string>

namespace webrtc {

// An RTP stream id (RFC 8852): up to 16 characters in a fixed array,
// NUL-terminated only when shorter than the array.
class StreamId {
 public:
  static constexpr size_t kMaxSize = 16;

  StreamId() = default;
  explicit StreamId(const std::string& text) { Set(text); }

  // Stores `size` bytes; more than kMaxSize is a caller error (fatal check).
  void Set(const char* data, size_t size);
  void Set(const std::string& text) { Set(text.data(), text.size()); }

  bool empty() const { return value_[0] == 0; }
  // Characters up to the first NUL, at most kMaxSize.
  size_t size() const;
  const char* data() const { return value_; }
  std::string ToString() const { return std::string(value_, size()); }

  bool operator==(const StreamId& other) const;
  bool operator!=(const StreamId& other) const { return !(*this == other); }

 private:
  char value_[kMaxSize] = {};
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_STREAM_ID_H_
