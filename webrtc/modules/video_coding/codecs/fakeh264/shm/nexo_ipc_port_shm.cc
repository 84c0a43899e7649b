#include "webrtc/modules/video_coding/codecs/fakeh264/shm/nexo_ipc_port_shm.h"

#include <errno.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "webrtc/rtc_base/logging.h"

namespace {

constexpr int kPollCount = 20;
constexpr useconds_t kPollIntervalUs = 200 * 1000;

// A segment we may trust: made by our uid, owned by it, closed to others.
bool IsOwnSegment(int id) {
  shmid_ds info;
  if (shmctl(id, IPC_STAT, &info) != 0)
    return false;
  const uid_t uid = geteuid();
  return info.shm_perm.uid == uid && info.shm_perm.cuid == uid &&
         (info.shm_perm.mode & 077) == 0 && info.shm_segsz >= kPortShmSize;
}

constexpr int kNoSegment = -2;
constexpr int kStrangersSegment = -3;

// ftok keeps only the low 8 bits of the pid, so services whose pids are equal
// modulo 256 share a key. A segment belongs to this hand-off only when the
// service, this process or its parent (the library that started us) made it.
bool IsOfThisHandOff(int id, int pid) {
  shmid_ds info;
  if (shmctl(id, IPC_STAT, &info) != 0)
    return false;
  return info.shm_cpid == pid || info.shm_cpid == getpid() || info.shm_cpid == getppid();
}

// The segment id of `pid`, created when missing (`create`); -1 on failure or
// refusal, kNoSegment when it does not exist and `create` is false,
// kStrangersSegment when another hand-off with the same key holds it.
int GetSegment(int pid, bool create) {
  const key_t key = ftok("/tmp", pid);
  if (key == -1) {
    RTC_LOG_ERRNO(LS_ERROR) << "port shm ftok failed, pid: " << pid;
    return -1;
  }
  int id = -1;
  if (create) {
    id = shmget(key, kPortShmSize, IPC_CREAT | IPC_EXCL | 0600);
    if (id != -1)
      return id;  // New, zero-filled, ours.
    if (errno != EEXIST) {
      RTC_LOG_ERRNO(LS_ERROR) << "port shm shmget failed, pid: " << pid;
      return -1;
    }
  }
  id = shmget(key, 0, 0);
  if (id == -1) {
    if (errno == ENOENT && !create)
      return kNoSegment;
    RTC_LOG_ERRNO(LS_ERROR) << "port shm shmget failed, pid: " << pid;
    return -1;
  }
  if (!IsOwnSegment(id)) {
    RTC_LOG(LS_ERROR) << "port shm refused: segment of pid " << pid
                      << " is not private to this user";
    return -1;
  }
  return IsOfThisHandOff(id, pid) ? id : kStrangersSegment;
}

// GetSegment, waiting (at most the reader's polling time) while another
// hand-off with the same key holds the segment.
int GetSegmentWhenFree(int pid) {
  for (int test = 0; test < kPollCount; ++test) {
    const int id = GetSegment(pid, true);
    if (id != kStrangersSegment)
      return id;
    usleep(kPollIntervalUs);
  }
  RTC_LOG(LS_ERROR) << "port shm of pid " << pid << " stays held by another service";
  return -1;
}

}  // namespace

int WritePortShm(int pid, int port) {
  const int id = GetSegmentWhenFree(pid);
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
  // The segment is looked up again on every test: one that another hand-off
  // with the same key held may be gone, and ours made anew.
  // Twenty waits; the text is taken as it stands after the last one.
  for (int test = 0; test <= kPollCount; ++test) {
    const int id = GetSegment(pid, true);
    if (id == -1)
      return -1;
    if (id != kStrangersSegment) {
      void* address = shmat(id, nullptr, SHM_RDONLY);
      if (address == reinterpret_cast<void*>(-1)) {
        RTC_LOG_ERRNO(LS_ERROR) << "port shm shmat failed, pid: " << pid;
        return -2;
      }
      const char* segment = static_cast<const char*>(address);
      const bool written = __atomic_load_n(segment, __ATOMIC_ACQUIRE) != 0;
      if (written || test == kPollCount) {
        size_t length = 0;
        while (length < kPortShmSize - 1 && segment[length] != '\0')
          ++length;
        std::memcpy(buffer, segment, length);
        buffer[length] = '\0';
        shmdt(address);
        return 0;
      }
      shmdt(address);
    }
    if (test < kPollCount)
      usleep(kPollIntervalUs);
  }
  buffer[0] = '\0';
  return 0;
}

int RemovePortShm(int pid) {
  if (ftok("/tmp", pid) == -1)
    return -1;
  const int id = GetSegment(pid, false);
  if (id == kNoSegment || id == kStrangersSegment)
    return 0;  // Another hand-off's segment is not ours to remove.
  if (id == -1)
    return -1;
  shmctl(id, IPC_RMID, nullptr);
  return 0;
}
