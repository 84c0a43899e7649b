#ifndef UA_API_LINUX_API_LINUX_ENGINE_MEDIA_BACKLOG_H_
#define UA_API_LINUX_API_LINUX_ENGINE_MEDIA_BACKLOG_H_

#include <atomic>
#include <cstddef>
#include <cstdint>

// The media data (decoded frames, PCM) received for the application and not
// yet handed to its observer. An observer that stalls must not make the
// library keep every frame the service sends: past kMaxWaitingBytes new media
// is dropped and counted; the count is logged when media is taken again.
class MediaBacklog {
 public:
  static constexpr size_t kMaxWaitingBytes = 32 * 1024 * 1024;

  MediaBacklog() = default;
  MediaBacklog(const MediaBacklog&) = delete;
  MediaBacklog& operator=(const MediaBacklog&) = delete;

  // Network thread: true when `bytes` more may wait; false drops them.
  bool Admit(size_t bytes);
  // Any thread: `bytes` admitted earlier no longer wait.
  void Taken(size_t bytes) { waiting_.fetch_sub(bytes); }

 private:
  std::atomic<size_t> waiting_{0};
  uint64_t dropped_ = 0;  // Network thread.
};

#endif  // UA_API_LINUX_API_LINUX_ENGINE_MEDIA_BACKLOG_H_
