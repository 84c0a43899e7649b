/*
 * Keeps the dump switch and opens dump files by testing the descriptor it already holds, not the
 * path, so the file tested is the file emptied and written.
 */
#include "ua/provider/modules/audio_dump_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "webrtc/rtc_base/logging.h"

std::atomic<bool> AudioDumpSwitch::enabled_{false};

FILE* OpenAudioDumpFile(const char* path) {
  // Non-blocking: a FIFO planted under the name must not hang the caller.
  const int fd = open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) {
    RTC_LOG(LS_ERROR) << "audio dump " << path << " not opened (errno " << errno << ")";
    return nullptr;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1 ||
      info.st_uid != geteuid() || ftruncate(fd, 0) != 0) {
    RTC_LOG(LS_ERROR) << "audio dump " << path << " refused: not a regular file of ours";
    close(fd);
    return nullptr;
  }
  fchmod(fd, 0600);
  // O_NONBLOCK served the open alone; the writer gets a blocking file.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* file = fdopen(fd, "wb");
  // On failure fdopen leaves the descriptor with the caller.
  if (!file) close(fd);
  return file;
}
