/*
 * Supplies streams held in memory and builders for small WAV files, so media code can be tested
 * without real files. The streams imitate a file with a single position, moved by reads or writes
 * and reset by Rewind, and can be told to refuse a rewind or fail a write. The builders nest:
 * PcmWav wraps a format chunk and a data chunk, giving a 44-byte header before the samples.
 */
#ifndef WEBRTC_MODULES_MEDIA_FILE_MEDIA_FILE_TEST_STREAMS_H_
#define WEBRTC_MODULES_MEDIA_FILE_MEDIA_FILE_TEST_STREAMS_H_

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "webrtc/system_wrappers/include/stream.h"

namespace webrtc {
namespace test {

// Bytes in memory as a stream; rewinding may be refused, as a live source does.
class MemoryInStream : public InStream {
 public:
  explicit MemoryInStream(std::string bytes, bool can_rewind = true)
      : bytes_(std::move(bytes)), can_rewind_(can_rewind) {}
  int Rewind() override {
    // A refused rewind leaves the position where it was.
    if (!can_rewind_) return -1;
    position_ = 0;
    ++rewinds;
    return 0;
  }
  int Read(void* buffer, size_t length) override {
    // Cut to what is left, so the end shows as a short count and then 0, never as an error.
    const size_t count = std::min(length, bytes_.size() - position_);
    memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return static_cast<int>(count);
  }
  int rewinds = 0;

 private:
  const std::string bytes_;
  const bool can_rewind_;
  size_t position_ = 0;
};

// Collects what is written; a rewind makes later writes overwrite from the start.
class MemoryOutStream : public OutStream {
 public:
  int Rewind() override {
    position_ = 0;
    return 0;
  }
  bool Write(const void* buffer, size_t length) override {
    if (fail_writes) return false;
    const char* bytes = static_cast<const char*>(buffer);
    // Grows only past the current end, so rewriting a header after Rewind keeps the audio behind
    // it.
    if (position_ + length > bytes_.size()) bytes_.resize(position_ + length);
    memcpy(&bytes_[position_], bytes, length);
    position_ += length;
    return true;
  }
  const std::string& bytes() const { return bytes_; }
  bool fail_writes = false;

 private:
  std::string bytes_;
  size_t position_ = 0;
};

// Little-endian WAV building blocks.
inline std::string Le16(uint16_t v) { return std::string{char(v & 0xff), char(v >> 8)}; }
// Low half first: 1600 is 0x640 and becomes 40 06 00 00.
inline std::string Le32(uint32_t v) {
  return Le16(static_cast<uint16_t>(v & 0xffff)) + Le16(static_cast<uint16_t>(v >> 16));
}
inline std::string Chunk(const std::string& id, const std::string& body) {
  return id + Le32(static_cast<uint32_t>(body.size())) + body;
}
inline std::string FmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  // 16-bit stereo gives 2 * 16 / 8 = 4 bytes a frame, so 16000 Hz states 64000 bytes a second.
  const uint16_t block_align = static_cast<uint16_t>(channels * bits / 8);
  return Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * block_align) + Le16(block_align) +
         Le16(bits);
}
inline std::string Samples(const std::vector<int16_t>& samples) {
  std::string bytes;
  for (int16_t s : samples) bytes += Le16(static_cast<uint16_t>(s));
  return bytes;
}
// RIFF/WAVE around the given chunks.
inline std::string Wav(const std::string& chunks) {
  // The size counts the 4 bytes of WAVE and the chunks, not the 8 bytes before them.
  return "RIFF" + Le32(static_cast<uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}
inline std::string PcmWav(uint32_t rate, uint16_t channels, const std::vector<int16_t>& samples) {
  return Wav(Chunk("fmt ", FmtBody(1, channels, rate, 16)) + Chunk("data", Samples(samples)));
}

}  // namespace test
}  // namespace webrtc

#endif  // WEBRTC_MODULES_MEDIA_FILE_MEDIA_FILE_TEST_STREAMS_H_
