#include "ua/nexo_shm/mapped_shm_queue.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::unique_ptr<MappedShmQueue> MappedShmQueue::Map(ShmQueueKind kind, int pid, int* error) {
  std::string name = ShmQueueName(PrefixOf(kind), pid);
  void* base = MapShmQueueObject(name, TotalSize(kind), error);
  if (base == nullptr) return nullptr;
  const Identity identity = IdentityOf(name);
  return std::unique_ptr<MappedShmQueue>(
      new MappedShmQueue(kind, std::move(name), base, identity));
}

MappedShmQueue::MappedShmQueue(ShmQueueKind kind, std::string name, void* base,
                               Identity identity)
    : kind_(kind),
      name_(std::move(name)),
      base_(base),
      identity_(identity),
      ring_(base, LayoutOf(kind)) {}

MappedShmQueue::~MappedShmQueue() {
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

void RemoveShmQueues(int pid) {
  for (ShmQueueKind kind : {ShmQueueKind::kCamera, ShmQueueKind::kScreen, ShmQueueKind::kPcm,
                            ShmQueueKind::kWatermark}) {
    shm_unlink(ShmQueueName(PrefixOf(kind), pid).c_str());
  }
}
