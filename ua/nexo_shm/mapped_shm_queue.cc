#include "ua/nexo_shm/mapped_shm_queue.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "webrtc/rtc_base/logging.h"

namespace {

const ShmQueueLayout& LayoutOf(ShmQueueKind kind) {
  switch (kind) {
    case ShmQueueKind::kCamera:
    case ShmQueueKind::kScreen:
      return kShmVideoQueueLayout;
    case ShmQueueKind::kPcm:
      return kShmPcmQueueLayout;
    case ShmQueueKind::kWatermark:
      break;
  }
  return kShmWatermarkQueueLayout;
}

bool IsVideo(ShmQueueKind kind) {
  return kind == ShmQueueKind::kCamera || kind == ShmQueueKind::kScreen;
}

const char* PrefixOf(ShmQueueKind kind) {
  switch (kind) {
    case ShmQueueKind::kCamera:
      return kShmCameraQueuePrefix;
    case ShmQueueKind::kScreen:
      return kShmScreenQueuePrefix;
    case ShmQueueKind::kPcm:
      return kShmPcmQueuePrefix;
    case ShmQueueKind::kWatermark:
      break;
  }
  return kShmWatermarkQueuePrefix;
}


// The object the name stands for now; {0, 0} when there is none.
MappedShmQueue::Identity IdentityOf(const std::string& name) {
  const int fd = shm_open(name.c_str(), O_RDONLY, 0);
  if (fd == -1) return {};
  struct stat info;
  MappedShmQueue::Identity identity;
  if (fstat(fd, &info) == 0) identity = {info.st_dev, info.st_ino};
  close(fd);
  return identity;
}

}  // namespace

std::unique_ptr<MappedShmQueue> MappedShmQueue::Map(ShmQueueKind kind, int pid, int* error,
                                                    uint32_t video_frame_capacity) {
  std::string name = ShmQueueName(PrefixOf(kind), pid);
  if (!IsVideo(kind)) {
    void* base = MapShmQueueObject(name, TotalSize(kind), error);
    if (base == nullptr) return nullptr;
    const Identity identity = IdentityOf(name);
    return std::unique_ptr<MappedShmQueue>(
        new MappedShmQueue(kind, std::move(name), base, identity, -1));
  }
  int fd = -1;
  void* base = MapShmVideoQueueObject(name, &fd, error);
  if (base == nullptr) return nullptr;
  const Identity identity = IdentityOf(name);
  std::unique_ptr<MappedShmQueue> queue(
      new MappedShmQueue(kind, std::move(name), base, identity, fd));
  const int reserved = queue->Reserve(video_frame_capacity);
  if (reserved != 0) {
    if (error) *error = reserved;
    return nullptr;  // unmapped, and its name removed
  }
  return queue;
}

std::unique_ptr<MappedShmQueue> MappedShmQueue::MapForReading(ShmQueueKind kind, int pid) {
  if (!IsVideo(kind)) return Map(kind, pid);
  std::string name = ShmQueueName(PrefixOf(kind), pid);
  void* base = MapShmVideoQueueObject(name, nullptr, nullptr);
  if (base == nullptr) return nullptr;
  const Identity identity = IdentityOf(name);
  return std::unique_ptr<MappedShmQueue>(
      new MappedShmQueue(kind, std::move(name), base, identity, -1));
}

MappedShmQueue::MappedShmQueue(ShmQueueKind kind, std::string name, void* base,
                               Identity identity, int fd)
    : kind_(kind),
      name_(std::move(name)),
      base_(base),
      identity_(identity),
      fd_(fd),
      ring_(base, LayoutOf(kind)) {}

uint32_t MappedShmQueue::frame_capacity() const {
  switch (kind_) {
    case ShmQueueKind::kCamera:
    case ShmQueueKind::kScreen:
      return ShmReservedVideoCapacity(base_);
    case ShmQueueKind::kPcm:
      return kShmPcmFrameCapacity;
    case ShmQueueKind::kWatermark:
      break;
  }
  return kShmWatermarkCapacity;
}

int MappedShmQueue::Reserve(uint32_t video_frame_capacity) {
  if (fd_ == -1) return EBADF;
  return ShmReserveVideoSlots(fd_, base_, video_frame_capacity);
}

MappedShmQueue::~MappedShmQueue() {
  if (fd_ != -1) close(fd_);
  RTC_LOG(LS_INFO) << "shmunmap: " << base_;
  munmap(base_, TotalSize(kind_));
  // The other process may have made a fresh queue under the name since (it
  // left and enabled its source again before this side left): that one is
  // not ours to remove.
  if (IdentityOf(name_) != identity_) {
    RTC_LOG(LS_INFO) << "shm unlink skipped, the name holds a newer queue: " << name_;
    return;
  }
  RTC_LOG(LS_INFO) << "shm unlink: " << name_;
  shm_unlink(name_.c_str());
}

size_t MappedShmQueue::TotalSize(ShmQueueKind kind) { return LayoutOf(kind).total_size; }

size_t MappedShmQueue::ReservedSize(ShmQueueKind kind, uint32_t video_frame_capacity) {
  const ShmQueueLayout& layout = LayoutOf(kind);
  if (!IsVideo(kind)) return layout.total_size;
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t used = kShmVideoFrameHeadSize + std::min(video_frame_capacity, kShmVideoFrameCapacity);
  // The pages each slot's range touches (neighbours may share one), and
  // the indices' page.
  size_t pages = 0;
  size_t counted_to = 0;  // the first page not yet counted
  auto count = [&](size_t from, size_t to) {
    const size_t first = std::max(from / page, counted_to);
    const size_t end = (to + page - 1) / page;
    if (end > first) pages += end - first;
    counted_to = std::max(counted_to, end);
  };
  for (size_t slot = 0; slot < layout.slot_count; ++slot) {
    count(slot * layout.slot_size, slot * layout.slot_size + used);
  }
  count(layout.indices_offset, layout.total_size);
  return pages * page;
}

void RemoveShmQueues(int pid) {
  for (ShmQueueKind kind : {ShmQueueKind::kCamera, ShmQueueKind::kScreen, ShmQueueKind::kPcm,
                            ShmQueueKind::kWatermark}) {
    shm_unlink(ShmQueueName(PrefixOf(kind), pid).c_str());
  }
}
