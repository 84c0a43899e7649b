#ifndef UA_NEXO_SHM_MAPPED_SHM_QUEUE_H_
#define UA_NEXO_SHM_MAPPED_SHM_QUEUE_H_

// One frame queue of a core service, mapped into this process and owned by
// this object: it unmaps the queue and removes its name when destroyed, unless
// the name stands for another queue by then (the other process keeps its own
// mapping until it unmaps). Copying is deleted:
// exactly one owner unmaps.

#include <sys/types.h>

#include <memory>
#include <string>

#include "ua/nexo_shm/nexo_ipc_shm_queue.h"

enum class ShmQueueKind { kCamera, kScreen, kPcm, kWatermark };

class MappedShmQueue {
 public:
  // The producer's map: the queue `kind` of the service `pid`, created when
  // missing, its memory reserved; a video queue's slots only as far as their
  // first `video_frame_capacity` frame bytes (Reserve takes them further).
  // Null on failure (logged); `error` (when given) gets the errno, ENOSPC
  // when /dev/shm has no room for the queue.
  static std::unique_ptr<MappedShmQueue> Map(ShmQueueKind kind, int pid, int* error = nullptr,
                                             uint32_t video_frame_capacity = kShmVideoFrameCapacity);
  // The consumer's map of the same queue: a video queue's slots are left
  // as the producer reserved them (frame_capacity() says how far).
  static std::unique_ptr<MappedShmQueue> MapForReading(ShmQueueKind kind, int pid);
  ~MappedShmQueue();
  MappedShmQueue(const MappedShmQueue&) = delete;
  MappedShmQueue& operator=(const MappedShmQueue&) = delete;

  // The ring over the mapped memory.
  ShmQueue& ring() { return ring_; }
  const std::string& name() const { return name_; }
  // The data bytes of a slot that may be used: for a video queue, as far as
  // its producer has reserved them.
  uint32_t frame_capacity() const;
  // The producer's map of a video queue: reserves every slot's memory as far
  // as `video_frame_capacity` frame bytes, in place (a consumer reading the
  // queue meanwhile is not disturbed). 0, or the errno (ENOSPC: no room;
  // the queue keeps what it had).
  int Reserve(uint32_t video_frame_capacity);

  // The length of a queue object of `kind`.
  static size_t TotalSize(ShmQueueKind kind);
  // The bytes a queue of `kind` takes in /dev/shm: a video queue's slots
  // reserved as far as `video_frame_capacity` frame bytes (each slot's
  // range rounded out to whole pages).
  static size_t ReservedSize(ShmQueueKind kind,
                             uint32_t video_frame_capacity = kShmVideoFrameCapacity);

  // Device and inode of a queue object: which object a name stood for.
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator!=(const Identity& other) const {
      return device != other.device || inode != other.inode;
    }
  };

 private:
  MappedShmQueue(ShmQueueKind kind, std::string name, void* base, Identity identity, int fd);

  const ShmQueueKind kind_;
  const std::string name_;
  void* const base_;
  const Identity identity_;
  // The producer's descriptor of a video queue, for Reserve; -1 otherwise.
  const int fd_;
  ShmQueue ring_;
};

// Removes the names of the four queues of the service `pid` (the service
// does so when it ends, for an application that could not: one killed with
// SIGKILL). Names that are not there are skipped.
void RemoveShmQueues(int pid);

#endif  // UA_NEXO_SHM_MAPPED_SHM_QUEUE_H_
