#ifndef WEBRTC_MODULES_MEDIA_FILE_MEDIA_FILE_UTILITY_H_
#define WEBRTC_MODULES_MEDIA_FILE_MEDIA_FILE_UTILITY_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/audio_coding/acm2/codec_inst.h"
#include "webrtc/modules/media_file/media_file_defines.h"
#include "webrtc/system_wrappers/include/stream.h"

namespace webrtc {

// Reads and writes the voice engine's audio files in 10 ms steps over a
// caller's stream: WAV (PCM, A-law, mu-law), raw 16-bit PCM at 8, 16, 32 or
// 48 kHz and pre-encoded frame files (a codec id byte, then frames of a
// 16-bit little-endian length and that many bytes). Compressed files are
// recognised but not supported. Playback loops by rewinding at the stop
// position or the end of the data. File headers are untrusted: whatever they
// claim, no read goes past the 1920-byte block buffer or the caller's buffer.
class ModuleFileUtility {
 public:
  // The format chunk of the WAV file being read.
  struct WavFormatRecord {
    uint16_t format_tag = 0;
    uint16_t channels = 0;
    uint32_t samples_per_sec = 0;
    uint32_t avg_bytes_per_sec = 0;
    uint16_t block_align = 0;
    uint16_t bits_per_sample = 0;
  };

  // The largest WAV read of one 10 ms block: 48 kHz 16-bit stereo.
  static constexpr size_t kMaxWavReadBytes = 1920;

  explicit ModuleFileUtility(int32_t id);
  ~ModuleFileUtility();
  ModuleFileUtility(const ModuleFileUtility&) = delete;
  ModuleFileUtility& operator=(const ModuleFileUtility&) = delete;

  // 0 and reading from start_ms, or -1 for a header that is not supported.
  int32_t InitWavReading(InStream& stream, uint32_t start_ms = 0, uint32_t stop_ms = 0);
  // Exactly `length` bytes of the data chunk, unchanged, without looping; -1
  // for a null buffer, when not reading, or when fewer remain.
  int32_t ReadWavData(InStream& stream, int8_t* buffer, size_t length);
  // Bytes of one 10 ms mono block (stereo files averaged), 0 at the end, -1.
  int32_t ReadWavDataAsMono(InStream& stream, int8_t* out_data, size_t buffer_size);
  // Bytes of one 10 ms interleaved stereo block (mono files doubled), 0 at the end, -1.
  int32_t ReadWavDataAsStereo(InStream& wav, int8_t* out_data, size_t buffer_size);
  // Bytes per channel of one 10 ms block of a stereo file, -1.
  int32_t ReadWavDataAsStereo(InStream& wav, int8_t* out_left, int8_t* out_right,
                              size_t buffer_length);
  int32_t InitWavWriting(OutStream& stream, const CodecInst& codec_inst);
  // The length written, or -1.
  int32_t WriteWavData(OutStream& stream, const int8_t* buffer, size_t data_length);
  // Rewrites the header with the sizes written so far; 0 or -1.
  int32_t UpdateWavHeader(OutStream& stream);

  int32_t InitPreEncodedReading(InStream& stream, const CodecInst& codec_inst);
  // The bytes of the next frame, -1.
  int32_t ReadPreEncodedData(InStream& stream, int8_t* out_data, size_t buffer_size);
  int32_t InitPreEncodedWriting(OutStream& stream, const CodecInst& codec_inst);
  // length + 2, or -1 for frames above 32767 bytes.
  int32_t WritePreEncodedData(OutStream& stream, const int8_t* buffer, size_t data_length);

  // No compressed codec is known: reading and writing fail.
  int32_t InitCompressedReading(InStream& stream, uint32_t start_ms = 0, uint32_t stop_ms = 0);
  int32_t ReadCompressedData(InStream& stream, int8_t* out_data, size_t buffer_size);
  int32_t InitCompressedWriting(OutStream& stream, const CodecInst& codec_inst);
  int32_t WriteCompressedData(OutStream& stream, const int8_t* buffer, size_t data_length);

  int32_t InitPCMReading(InStream& stream, uint32_t start_ms, uint32_t stop_ms, uint32_t freq);
  // Bytes of one 10 ms block, -1.
  int32_t ReadPCMData(InStream& stream, int8_t* out_data, size_t buffer_size);
  int32_t InitPCMWriting(OutStream& stream, uint32_t freq);
  int32_t WritePCMData(OutStream& stream, const int8_t* buffer, size_t data_length);

  // 0 and the file's codec while reading or writing, else -1.
  int32_t codec_info(CodecInst* codec_inst) const;
  // The duration in ms of a WAV or raw PCM file, -1.
  int32_t FileDurationMs(const char* file_name, FileFormats file_format,
                         uint32_t freq_in_hz = 16000);
  // The playout position in ms while reading, else 0.
  uint32_t PlayoutPosition() const;
  // The format chunk parsed by InitWavReading.
  const WavFormatRecord& wav_format() const { return wav_format_; }

 private:
  enum CodecId {
    kCodecNoCodec = 0,
    kCodecL16_8kHz = 4,
    kCodecL16_16kHz = 5,
    kCodecL16_32kHz = 6,
    kCodecL16_48kHz = 7,
    kCodecPcmu = 8,
    kCodecPcma = 9
  };

  int32_t ReadWavHeader(InStream& stream);
  int32_t SetWavCodec(uint32_t samples_per_sec, size_t channels, uint32_t bits_per_sample,
                      uint32_t format_tag);
  // The looping read of one block.
  int32_t ReadWavBlockLooping(InStream& stream, uint8_t* buffer, size_t data_length_in_bytes);
  // Whether a rewind and a fresh InitWavReading succeeded.
  bool RewindWav(InStream& stream);
  int32_t CodecIdByName(const CodecInst& codec_inst) const;
  bool SetPcmCodec(uint32_t freq, int packet_size_48k);

  const int32_t id_;
  bool reading_ = false;
  bool writing_ = false;
  CodecInst codec_;
  int32_t codec_id_ = kCodecNoCodec;
  WavFormatRecord wav_format_;
  size_t data_size_ = 0;
  size_t read_size_in_bytes_ = 0;
  size_t bytes_per_sample_ = 0;
  uint32_t start_point_ms_ = 0;
  uint32_t stop_point_ms_ = 0;
  uint32_t playout_position_ms_ = 0;
  size_t bytes_read_ = 0;
  size_t bytes_written_ = 0;
  uint8_t temp_data_[kMaxWavReadBytes];
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_MEDIA_FILE_MEDIA_FILE_UTILITY_H_
