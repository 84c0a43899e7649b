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
  // Maps the queue `kind` of the service `pid`, its memory reserved. Null
  // on failure (logged); `error` (when given) gets the errno, ENOSPC when
  // /dev/shm has no room for total_size() bytes.
  static std::unique_ptr<MappedShmQueue> Map(ShmQueueKind kind, int pid, int* error = nullptr);
  ~MappedShmQueue();
  MappedShmQueue(const MappedShmQueue&) = delete;
  MappedShmQueue& operator=(const MappedShmQueue&) = delete;

  // The ring over the mapped memory.
  ShmQueue& ring() { return ring_; }
  const std::string& name() const { return name_; }

  // The bytes a queue of `kind` takes in /dev/shm.
  static size_t TotalSize(ShmQueueKind kind);

  // Device and inode of a queue object: which object a name stood for.
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator!=(const Identity& other) const {
      return device != other.device || inode != other.inode;
    }
  };

 private:
  MappedShmQueue(ShmQueueKind kind, std::string name, void* base, Identity identity);

  const ShmQueueKind kind_;
  const std::string name_;
  void* const base_;
  const Identity identity_;
  ShmQueue ring_;
};

// Removes the names of the four queues of the service `pid` (the service
// does so when it ends, for an application that could not: one killed with
// SIGKILL). Names that are not there are skipped.
void RemoveShmQueues(int pid);

#endif  // UA_NEXO_SHM_MAPPED_SHM_QUEUE_H_
