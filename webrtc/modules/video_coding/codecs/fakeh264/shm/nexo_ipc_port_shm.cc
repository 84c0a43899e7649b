#include "webrtc/modules/video_coding/codecs/fakeh264/shm/nexo_ipc_port_shm.h"

#include <errno.h>
#include <signal.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "webrtc/rtc_base/logging.h"

namespace {

constexpr int kPollCount = 20;
constexpr useconds_t kPollIntervalUs = 200 * 1000;
// The top byte marks our keys; pids fit in the 22 bits below it.
constexpr key_t kKeyMark = 0x4B000000;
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

// The existing segment of `pid` and its state; -1 when there is none (or it
// cannot be looked at).
int FindSegment(int pid, shmid_ds* info) {
  const int id = shmget(PortShmKey(pid), 0, 0);
  if (id == -1)
    return -1;
  return shmctl(id, IPC_STAT, info) == 0 ? id : -1;
}

void LogRefused(int pid) {
  RTC_LOG(LS_ERROR) << "port shm refused: segment of pid " << pid
                    << " is not private to this user";
}

// The segment `pid` writes into: made here, or ours already. -1 on failure
// or refusal.
int GetSegmentToWrite(int pid) {
  const key_t key = PortShmKey(pid);
  // A stale segment is removed and the create tried again; a second stale one
  // in between would be a race with another remover, so twice is enough.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int id = shmget(key, kPortShmSize, IPC_CREAT | IPC_EXCL | 0600);
    if (id != -1)
      return id;  // New, zero-filled, ours.
    if (errno != EEXIST) {
      RTC_LOG_ERRNO(LS_ERROR) << "port shm shmget failed, pid: " << pid;
      return -1;
    }
    shmid_ds info;
    const int existing = FindSegment(pid, &info);
    if (existing == -1)
      continue;  // Gone meanwhile.
    switch (OwnerOf(info, pid)) {
      case Owner::kRefused:
        LogRefused(pid);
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
        RTC_LOG(LS_ERROR) << "port shm of pid " << pid << " is held by live pid "
                          << info.shm_cpid;
        return -1;
    }
  }
  return -1;
}

enum class Poll { kWait, kRead, kUntrusted, kRefused };

// What one test of the reader finds in the segment of `pid`.
Poll TestSegment(int pid, int* id) {
  shmid_ds info;
  *id = FindSegment(pid, &info);
  if (*id == -1)
    return Poll::kWait;  // Not made yet.
  switch (OwnerOf(info, pid)) {
    case Owner::kRefused:
      LogRefused(pid);
      return Poll::kRefused;
    case Owner::kStale:
      shmctl(*id, IPC_RMID, nullptr);  // Makes room for the service's own.
      return Poll::kWait;
    case Owner::kSelf:
    case Owner::kLiving:
      return Poll::kWait;  // Not the service's: it cannot publish here yet.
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

}  // namespace

key_t PortShmKey(int pid) { return kKeyMark | (pid & kPidMask); }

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

int ReadPortShm(int pid, char* buffer) {
  for (int test = 0; test <= kPollCount; ++test) {
    int id = -1;
    const Poll found = TestSegment(pid, &id);
    if (found == Poll::kRefused)
      return -1;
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
    if (test < kPollCount)
      usleep(kPollIntervalUs);
  }
  buffer[0] = '\0';
  return 0;
}

void RemovePortShmOfEarlierPid() {
  const int id = shmget(PortShmKey(getpid()), 0, 0);
  shmid_ds info;
  if (id == -1 || shmctl(id, IPC_STAT, &info) != 0)
    return;
  const uid_t uid = geteuid();
  // Not yet written by this process, so one with its pid made it earlier.
  if (info.shm_cpid == getpid() && info.shm_perm.uid == uid &&
      info.shm_perm.cuid == uid && (info.shm_perm.mode & 077) == 0) {
    shmctl(id, IPC_RMID, nullptr);
  }
}

int RemovePortShm(int pid) {
  shmid_ds info;
  const int id = FindSegment(pid, &info);
  if (id == -1)
    return 0;
  switch (OwnerOf(info, pid)) {
    case Owner::kRefused:
      LogRefused(pid);
      return -1;
    case Owner::kLiving:
      return 0;  // Another live process's segment is not ours to remove.
    case Owner::kPid:
    case Owner::kSelf:
    case Owner::kStale:
      shmctl(id, IPC_RMID, nullptr);
      return 0;
  }
  return 0;
}
