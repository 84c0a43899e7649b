/*
 * Ties a queue's kind and a process id to a named shared memory object, mapped on Map() and both
 * unmapped and unlinked when the MappedShmQueue goes. Two lookups give each kind its layout and
 * name prefix, so mapping, unmapping and cleanup agree on size and name.
 */
#include "webrtc/modules/video_coding/codecs/fakeh264/shm/mapped_shm_queue.h"

#include <sys/mman.h>

#include "webrtc/rtc_base/logging.h"

namespace {

const ShmQueueLayout& LayoutOf(ShmQueueKind kind) {
  switch (kind) {
    case ShmQueueKind::kCamera:
    case ShmQueueKind::kScreen:
      return kShmVideoQueueLayout;
    case ShmQueueKind::kPcm:
      return kShmPcmQueueLayout;
    // Leaves the switch for the final return, which also gives the function a value for a kind
    // outside the enumeration.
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

}  // namespace

std::unique_ptr<MappedShmQueue> MappedShmQueue::Map(ShmQueueKind kind, int pid, int* error) {
  std::string name = ShmQueueName(PrefixOf(kind), pid);
  void* base = MapShmQueueObject(name, TotalSize(kind), error);
  // No object is built on failure, so no destructor runs to unmap or unlink anything.
  if (base == nullptr) return nullptr;
  return std::unique_ptr<MappedShmQueue>(new MappedShmQueue(kind, std::move(name), base));
}

MappedShmQueue::MappedShmQueue(ShmQueueKind kind, std::string name, void* base)
    : kind_(kind), name_(std::move(name)), base_(base), ring_(base, LayoutOf(kind)) {}

MappedShmQueue::~MappedShmQueue() {
  RTC_LOG(LS_INFO) << "shmunmap: " << base_;
  // Must be the length used for mapping; both come from TotalSize().
  munmap(base_, TotalSize(kind_));
  RTC_LOG(LS_INFO) << "shm unlink: " << name_;
  // Removes only the name: a process that still has the object mapped keeps its memory.
  shm_unlink(name_.c_str());
}

size_t MappedShmQueue::TotalSize(ShmQueueKind kind) { return LayoutOf(kind).total_size; }

void RemoveShmQueues(int pid) {
  for (ShmQueueKind kind : {ShmQueueKind::kCamera, ShmQueueKind::kScreen, ShmQueueKind::kPcm,
                            ShmQueueKind::kWatermark}) {
    // The result is ignored, so a queue that does not exist does not stop the removal of the rest.
    shm_unlink(ShmQueueName(PrefixOf(kind), pid).c_str());
  }
}
