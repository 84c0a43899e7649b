#include "ua/nexo_shm/nexo_ipc_port_shm.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "webrtc/rtc_base/logging.h"

namespace {

constexpr int kPollCount = 20;
constexpr int kPollIntervalMs = 200;
// The top byte marks our keys and the step of the sequence (0x4B to 0x5A);
// pids fit in the 22 bits below it.
constexpr key_t kKeyMark = 0x4B;
constexpr int kPidMask = 0x00FFFFFF;

enum class Owner {
  kRefused,  // another uid's, or open to others: never read, written or removed
  kPid,      // made by the service itself
  kSelf,     // made by this process
  kStale,    // ours, but its creator is gone
  kLiving,   // ours, made by another live process
};

bool ProcessAlive(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

Owner OwnerOf(const shmid_ds& info, int pid) {
  const uid_t uid = geteuid();
  if (info.shm_perm.uid != uid || info.shm_perm.cuid != uid ||
      (info.shm_perm.mode & 077) != 0 || info.shm_segsz < kPortShmSize) {
    return Owner::kRefused;
  }
  if (info.shm_cpid == pid)
    return Owner::kPid;
  if (info.shm_cpid == getpid())
    return Owner::kSelf;
  return ProcessAlive(info.shm_cpid) ? Owner::kLiving : Owner::kStale;
}

// The existing segment at `key` and its state; -1 when there is none (or it
// cannot be looked at).
int FindSegment(key_t key, shmid_ds* info) {
  const int id = shmget(key, 0, 0);
  if (id == -1)
    return -1;
  return shmctl(id, IPC_STAT, info) == 0 ? id : -1;
}

// The segment `pid` writes into at `key`: made here, or ours already. -1
// when the key is held by a segment that cannot be used, -2 on a failure
// that no other key would mend.
int GetSegmentAt(key_t key, int pid) {
  // A stale segment is removed and the create tried again; a second stale one
  // in between would be a race with another remover, so twice is enough.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int id = shmget(key, kPortShmSize, IPC_CREAT | IPC_EXCL | 0600);
    if (id != -1)
      return id;  // New, zero-filled, ours.
    if (errno != EEXIST) {
      RTC_LOG_ERRNO(LS_ERROR) << "port shm shmget failed, pid: " << pid;
      return -2;
    }
    shmid_ds info;
    const int existing = FindSegment(key, &info);
    if (existing == -1)
      continue;  // Gone meanwhile.
    switch (OwnerOf(info, pid)) {
      case Owner::kRefused:
        RTC_LOG(LS_WARNING) << "port shm refused: a segment under a key of pid " << pid
                            << " is not private to this user; the next key is taken";
        return -1;
      case Owner::kPid:
      case Owner::kSelf:
        return existing;
      case Owner::kStale:
        RTC_LOG(LS_WARNING) << "port shm of pid " << pid << " left by dead pid "
                            << info.shm_cpid << " removed";
        shmctl(existing, IPC_RMID, nullptr);
        continue;
      case Owner::kLiving:
        RTC_LOG(LS_WARNING) << "port shm key of pid " << pid << " is held by live pid "
                            << info.shm_cpid << "; the next key is taken";
        return -1;
    }
  }
  return -1;
}

int GetSegmentToWrite(int pid) {
  for (int step = 0; step < kPortShmKeySteps; ++step) {
    const int id = GetSegmentAt(PortShmKey(pid, step), pid);
    if (id >= 0 || id == -2)
      return id;
  }
  RTC_LOG(LS_ERROR) << "port shm of pid " << pid << ": every key of its sequence is held";
  return -1;
}

enum class Poll { kWait, kRead, kUntrusted };

// What one test of the reader finds at the keys of `pid`: the segment the
// service made, wherever in the sequence it is. Segments of others are
// passed over (`refused_logged` keeps their line to one per read).
Poll TestSegments(int pid, int* id, bool* refused_logged) {
  for (int step = 0; step < kPortShmKeySteps; ++step) {
    shmid_ds info;
    *id = FindSegment(PortShmKey(pid, step), &info);
    if (*id == -1)
      continue;
    switch (OwnerOf(info, pid)) {
      case Owner::kRefused:
        if (!*refused_logged) {
          RTC_LOG(LS_WARNING) << "port shm refused: a segment under a key of pid " << pid
                              << " is not private to this user; it is passed over";
          *refused_logged = true;
        }
        continue;
      case Owner::kStale:
        shmctl(*id, IPC_RMID, nullptr);  // Makes room for the service's own.
        continue;
      case Owner::kSelf:
      case Owner::kLiving:
        continue;  // Not the service's.
      case Owner::kPid:
        break;
    }
    if (info.shm_lpid == 0 || (info.shm_lpid == pid && info.shm_nattch > 0))
      return Poll::kWait;  // Not written, or being written.
    if (info.shm_lpid != pid || info.shm_nattch > 0) {
      // Someone else attached after the service: the text may be theirs.
      RTC_LOG(LS_ERROR) << "port shm of pid " << pid << " was touched by pid "
                        << info.shm_lpid << "; its port is not trusted";
      return Poll::kUntrusted;
    }
    return Poll::kRead;
  }
  return Poll::kWait;  // Not made yet.
}

// Waits one poll interval, or less when `exit_fd` turns readable; true when
// it did (the process it watches has ended).
bool WaitForExit(int exit_fd) {
  if (exit_fd < 0) {
    usleep(kPollIntervalMs * 1000);
    return false;
  }
  struct pollfd watch = {exit_fd, POLLIN, 0};
  return poll(&watch, 1, kPollIntervalMs) == 1;
}

// Removes the segments of `pid`'s sequence for which `remove` holds.
template <typename Predicate>
void RemoveSegments(int pid, Predicate remove) {
  for (int step = 0; step < kPortShmKeySteps; ++step) {
    const int id = shmget(PortShmKey(pid, step), 0, 0);
    shmid_ds info;
    if (id != -1 && shmctl(id, IPC_STAT, &info) == 0 && remove(info))
      shmctl(id, IPC_RMID, nullptr);
  }
}

}  // namespace

key_t PortShmKey(int pid, int step) { return ((kKeyMark + step) << 24) | (pid & kPidMask); }

int WritePortShm(int pid, int port) {
  const int id = GetSegmentToWrite(pid);
  if (id < 0)
    return -1;
  void* address = shmat(id, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    RTC_LOG_ERRNO(LS_ERROR) << "port shm shmat failed, pid: " << pid;
    return -2;
  }
  char* segment = static_cast<char*>(address);
  std::memset(segment, 0, kPortShmSize);
  // The text goes in behind the zeros, first byte last, so that a reader
  // that sees a non-zero first byte sees the whole text.
  char text[16];
  const int length = std::snprintf(text, sizeof(text), "%d", port);
  std::memcpy(segment + 1, text + 1, length);  // Rest of the text and its NUL.
  __atomic_store_n(segment, text[0], __ATOMIC_RELEASE);
  shmdt(address);
  return 0;
}

int ReadPortShm(int pid, char* buffer, int exit_fd) {
  bool refused_logged = false;
  bool exited = false;
  for (int test = 0; test <= kPollCount; ++test) {
    int id = -1;
    const Poll found = TestSegments(pid, &id, &refused_logged);
    if (found == Poll::kUntrusted)
      break;
    if (found == Poll::kRead) {
      void* address = shmat(id, nullptr, SHM_RDONLY);
      if (address == reinterpret_cast<void*>(-1)) {
        RTC_LOG_ERRNO(LS_ERROR) << "port shm shmat failed, pid: " << pid;
        return -2;
      }
      const char* segment = static_cast<const char*>(address);
      size_t length = 0;
      while (length < kPortShmSize - 1 && segment[length] != '\0')
        ++length;
      std::memcpy(buffer, segment, length);
      buffer[length] = '\0';
      shmdt(address);
      return 0;
    }
    // A service that has ended publishes nothing more: the test after its
    // end was the last one.
    if (exited || test == kPollCount)
      break;
    exited = WaitForExit(exit_fd);
  }
  buffer[0] = '\0';
  return exited ? kPortShmWriterExited : 0;
}

void RemovePortShmOfEarlierPid() {
  const pid_t self = getpid();
  const uid_t uid = geteuid();
  // Not yet written by this process, so one with its pid made them earlier.
  RemoveSegments(self, [self, uid](const shmid_ds& info) {
    return info.shm_cpid == self && info.shm_perm.uid == uid && info.shm_perm.cuid == uid &&
           (info.shm_perm.mode & 077) == 0;
  });
}

void RemovePortShm(int pid) {
  RemoveSegments(pid, [pid](const shmid_ds& info) {
    const Owner owner = OwnerOf(info, pid);
    // Another user's segment, or another live process's, is not ours to remove.
    return owner == Owner::kPid || owner == Owner::kSelf || owner == Owner::kStale;
  });
}
