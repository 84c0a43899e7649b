// Any file served as a WAV: Open answers one of its codes, and reads never
// pass the caller's buffer or hang.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

#include "ua/audio_file/wav_wrapper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char path[] = "/tmp/wav_wrapper_fuzz_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return 0;
  if (write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    unlink(path);
    return 0;
  }
  close(fd);
  {
    WavWrapper wav;
    const int32_t opened = wav.Open(path);
    if (opened != 0 && opened != 1) abort();
    // A buffer of exactly the length asked for, so that a write past it is seen.
    for (int32_t length : {1, 2, 320, 960, 1920, 3840}) {
      std::vector<uint8_t> buffer(static_cast<size_t>(length));
      AudioPcmFormat format;
      for (int i = 0; i < 64; ++i) {
        const int32_t read = wav.Read(buffer.data(), length, &format);
        if (read != -1 && read != length) abort();
        if (read == -1) break;
      }
      wav.Rewind();
    }
    wav.Close();
  }
  unlink(path);
  return 0;
}
