/*
 * Reads and writes WAV, raw PCM and pre-encoded audio in blocks, without decoding it. An Init call
 * must succeed first: it sets the codec, the block size and the position, and marks the object as
 * reading or writing. Reads share that state; when the data or the stop point is reached they
 * rewind the stream and run the Init again, so playback loops unless the stream refuses to rewind.
 * A WAV is written with a header for no samples, which UpdateWavHeader replaces after the last
 * block. Streams are passed into each call and are not kept.
 */
#include "webrtc/modules/media_file/media_file_utility.h"

#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <memory>

#include "webrtc/api/kiv_global_config.h"
#include "webrtc/common_audio/format/wav_header.h"
#include "webrtc/system_wrappers/include/file_wrapper.h"
#include "webrtc/system_wrappers/include/trace.h"

namespace webrtc {

namespace {

// The engine mode in which InitPCMReading assumes two channels for a stream that does not state
// one or two itself.
constexpr int kStereoEngineMode = 17;
// The first line of a compressed file names its codec.
constexpr size_t kMaxCompressedHeaderLine = 64;

uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened to unsigned before its shift; a top byte of 0x80 or more would otherwise be
// shifted into the sign bit of an int.
uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Only the beginning has to match, so this accepts longer names that CodecIdByName, which compares
// the whole name, does not.
bool StartsWithIgnoringCase(const char* name, const char* prefix) {
  return strncasecmp(name, prefix, strlen(prefix)) == 0;
}

void SetCodecName(CodecInst* codec, const char* name) {
  strncpy(codec->plname, name, sizeof(codec->plname) - 1);
  // strncpy leaves no terminator when the name fills the space it is given.
  codec->plname[sizeof(codec->plname) - 1] = '\0';
}

// Skips `count` bytes; false when the stream ends first.
bool Skip(InStream& stream, uint64_t count) {
  uint8_t scratch[512];
  while (count > 0) {
    const size_t step = static_cast<size_t>(count < sizeof(scratch) ? count : sizeof(scratch));
    // The count often comes from a chunk header. A false, huge size costs no more than reading
    // what is left of the stream, since the first short read ends the loop.
    if (stream.Read(scratch, step) != static_cast<int>(step)) return false;
    count -= step;
  }
  return true;
}

// Reads up to and including a line feed; false without one in `limit` bytes.
bool ReadLine(InStream& stream, size_t limit) {
  for (size_t i = 0; i < limit; ++i) {
    char c;
    // One byte at a time, so the stream is left exactly behind the line feed.
    if (stream.Read(&c, 1) != 1) return false;
    if (c == '\n') return true;
  }
  return false;
}

}  // namespace

// The zeroed codec has a rate of 0, which makes the block size in ReadPCMData 0, and so a PCM read
// before any Init is refused.
ModuleFileUtility::ModuleFileUtility(int32_t id) : id_(id) {
  memset(&codec_, 0, sizeof(codec_));
  codec_.pltype = -1;
  Trace::Add(kTraceMemory, kTraceFile, id_, "ModuleFileUtility::ModuleFileUtility()");
}

ModuleFileUtility::~ModuleFileUtility() {
  Trace::Add(kTraceMemory, kTraceFile, id_, "ModuleFileUtility::~ModuleFileUtility()");
}

// Expects the stream at its first byte. Walks the chunks, keeps the format, skips unknown chunks
// and stops at the data chunk, leaving the stream on the first audio byte. The checks on tag,
// channels and bits come after the loop, so they also apply when the chunks run out without a data
// chunk; the data size is then 0.
int32_t ModuleFileUtility::ReadWavHeader(InStream& wav) {
  uint8_t riff[12];
  // Cleared first, because looping parses the header again on the same object and must not inherit
  // values from the last pass.
  data_size_ = 0;
  wav_format_ = WavFormatRecord();
  if (wav.Read(riff, sizeof(riff)) != static_cast<int>(sizeof(riff))) {
    Trace::Add(kTraceError, kTraceFile, id_, "Not a wave file (too short)");
    return -1;
  }
  if (memcmp(riff, "RIFF", 4) != 0) {
    Trace::Add(kTraceError, kTraceFile, id_, "Not a wave file (does not have RIFF)");
    return -1;
  }
  if (memcmp(riff + 8, "WAVE", 4) != 0) {
    Trace::Add(kTraceError, kTraceFile, id_, "Not a wave file (does not have WAVE)");
    return -1;
  }
  uint8_t chunk[8];
  while (wav.Read(chunk, sizeof(chunk)) == static_cast<int>(sizeof(chunk))) {
    const uint32_t size = ReadLe32(chunk + 4);
    if (memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16) {
        Trace::Add(kTraceError, kTraceFile, id_, "Chunk size is too small");
        return -1;
      }
      uint8_t fmt[16];
      // Format chunks may be longer than the 16 bytes used here. The extra bytes must be consumed,
      // or the next chunk header would be read from the middle of this one.
      if (wav.Read(fmt, sizeof(fmt)) != static_cast<int>(sizeof(fmt)) || !Skip(wav, size - 16)) {
        Trace::Add(kTraceError, kTraceFile, id_, "File corrupted, reached EOF (reading fmt)");
        return -1;
      }
      wav_format_.format_tag = ReadLe16(fmt);
      wav_format_.channels = ReadLe16(fmt + 2);
      wav_format_.samples_per_sec = ReadLe32(fmt + 4);
      wav_format_.avg_bytes_per_sec = ReadLe32(fmt + 8);
      wav_format_.block_align = ReadLe16(fmt + 12);
      wav_format_.bits_per_sample = ReadLe16(fmt + 14);
    } else if (memcmp(chunk, "data", 4) == 0) {
      // The claimed size is kept unchecked. ReadWavBlockLooping deals with files that end sooner.
      data_size_ = size;
      break;
    } else if (!Skip(wav, size)) {
      Trace::Add(kTraceError, kTraceFile, id_, "File corrupted, reached EOF (reading other)");
      return -1;
    }
  }

  if (wav_format_.format_tag != kWavFormatPcm && wav_format_.format_tag != kWavFormatALaw &&
      wav_format_.format_tag != kWavFormatMuLaw) {
    Trace::Add(kTraceError, kTraceFile, id_, "Coding formatTag value=%d not supported!",
               wav_format_.format_tag);
    return -1;
  }
  if (wav_format_.channels != 1 && wav_format_.channels != 2) {
    Trace::Add(kTraceError, kTraceFile, id_, "nChannels value=%d not supported!",
               wav_format_.channels);
    return -1;
  }
  if (wav_format_.bits_per_sample != 8 && wav_format_.bits_per_sample != 16) {
    Trace::Add(kTraceError, kTraceFile, id_, "nBitsPerSample value=%d not supported!",
               wav_format_.bits_per_sample);
    return -1;
  }
  // 441 samples would be exact for 44100 Hz, but SetWavCodec reports such PCM as 44000 Hz, whose
  // 10 ms are 440 samples. Block and reported rate have to agree. A-law and mu-law keep their true
  // rate and so their 441.
  const size_t samples_per_10ms =
      wav_format_.format_tag == kWavFormatPcm && wav_format_.samples_per_sec == 44100
          ? 440
          : wav_format_.samples_per_sec / 100;
  // 16 kHz 16-bit mono gives 160 * 1 * 16 / 8 = 320 bytes, and stereo gives 640.
  read_size_in_bytes_ = samples_per_10ms * wav_format_.channels * wav_format_.bits_per_sample / 8;
  // A rate that gives no samples per block, or blocks the read buffer cannot
  // hold, is refused here rather than read wrongly later.
  if (read_size_in_bytes_ == 0 || read_size_in_bytes_ > kMaxWavReadBytes) {
    Trace::Add(kTraceError, kTraceFile, id_, "nSamplesPerSec value=%u not supported!",
               wav_format_.samples_per_sec);
    return -1;
  }
  return 0;
}

// Parses the header, moves to the start position and sets the codec. The stream must stand at its
// beginning, so callers that loop rewind it first. The reading flag is dropped at once and raised
// only at the end, so a failure at any step leaves the object not reading.
int32_t ModuleFileUtility::InitWavReading(InStream& wav, uint32_t start, uint32_t stop) {
  reading_ = false;
  if (ReadWavHeader(wav) == -1) {
    Trace::Add(kTraceError, kTraceFile, id_, "failed to read WAV header!");
    return -1;
  }
  playout_position_ms_ = 0;
  bytes_read_ = 0;
  // Moves forward by reading whole 10 ms blocks, so a start between two blocks is rounded up: 25
  // ms reads three blocks and begins at 30. The skipped bytes count as read, because the end of
  // the data is measured from the first audio byte.
  while (playout_position_ms_ < start) {
    if (wav.Read(temp_data_, read_size_in_bytes_) != static_cast<int>(read_size_in_bytes_)) {
      Trace::Add(kTraceError, kTraceFile, id_, "InitWavReading(), EOF before start position");
      return -1;
    }
    bytes_read_ += read_size_in_bytes_;
    playout_position_ms_ += 10;
  }
  if (SetWavCodec(wav_format_.samples_per_sec, wav_format_.channels, wav_format_.bits_per_sample,
                  wav_format_.format_tag) != 0) {
    return -1;
  }
  bytes_per_sample_ = wav_format_.bits_per_sample / 8;
  start_point_ms_ = start;
  stop_point_ms_ = stop;
  reading_ = true;
  return 0;
}

// Describes the audio to callers through codec_. The bit rate is for one channel: 16000 * 16 =
// 256000, also for stereo. PCM at a rate outside the switch is refused, whereas A-law and mu-law
// return before it and take any rate the header check let through.
int32_t ModuleFileUtility::SetWavCodec(uint32_t samples_per_sec, size_t channels,
                                       uint32_t bits_per_sample, uint32_t format_tag) {
  codec_id_ = kCodecNoCodec;
  codec_.channels = channels;
  codec_.plfreq = static_cast<int>(samples_per_sec);
  codec_.rate = static_cast<int>(samples_per_sec * bits_per_sample);
  if (format_tag == kWavFormatMuLaw || format_tag == kWavFormatALaw) {
    const bool mu_law = format_tag == kWavFormatMuLaw;
    SetCodecName(&codec_, mu_law ? "PCMU" : "PCMA");
    codec_.pltype = mu_law ? 0 : 8;
    codec_.pacsize = codec_.plfreq / 100;
    codec_id_ = mu_law ? kCodecPcmu : kCodecPcma;
    return 0;
  }
  if (format_tag != kWavFormatPcm) {
    Trace::Add(kTraceError, kTraceFile, id_, "unknown WAV format TAG!");
    return -1;
  }
  SetCodecName(&codec_, "L16");
  codec_.pltype = -1;
  // For 16-bit audio at 16 kHz this is 16 * 160 / 8 = 320. The cases for the 11025 family and for
  // 48000 replace it with a count of samples.
  codec_.pacsize = static_cast<int>(bits_per_sample * (samples_per_sec / 100) / 8);
  switch (samples_per_sec) {
    case 8000:
      codec_id_ = kCodecL16_8kHz;
      break;
    case 16000:
      codec_id_ = kCodecL16_16kHz;
      break;
    case 32000:
      codec_id_ = kCodecL16_32kHz;
      break;
    case 11025:
    case 22050:
    case 44100:
      // Counted as 11, 22 and 44 kHz: a 10 ms block holds whole samples.
      codec_.plfreq = static_cast<int>(samples_per_sec / 1000 * 1000);
      codec_.pacsize = codec_.plfreq / 100;
      codec_id_ = kCodecL16_16kHz;
      break;
    case 48000:
      codec_.pacsize = 480;
      codec_id_ = kCodecL16_16kHz;
      break;
    default:
      Trace::Add(kTraceError, kTraceFile, id_, "Unsupported PCM frequency!");
      return -1;
  }
  return 0;
}

// InitWavReading also resets the byte count and the position, so a successful rewind puts playback
// back at the start point.
bool ModuleFileUtility::RewindWav(InStream& wav) {
  return wav.Rewind() == 0 && InitWavReading(wav, start_point_ms_, stop_point_ms_) == 0;
}

// The common read behind the mono and stereo forms, always asked for one 10 ms block. It returns
// the bytes read, 0 when the data is finished and the stream refuses to rewind, or -1 on failure.
// Both of those end reading, apart from a null buffer, which changes nothing. The position
// advances by 10 ms for each block delivered.
int32_t ModuleFileUtility::ReadWavBlockLooping(InStream& wav, uint8_t* buffer,
                                       size_t data_length_in_bytes) {
  Trace::Add(kTraceStream, kTraceFile, id_,
             "ModuleFileUtility::ReadWavData(wav= 0x%p, buffer= 0x%p, dataLen= %zu)", &wav, buffer,
             data_length_in_bytes);
  if (buffer == nullptr) {
    Trace::Add(kTraceError, kTraceFile, id_, "ReadWavDataAsMono: output buffer NULL!");
    return -1;
  }
  // A tail shorter than a block is not played. With 1000 bytes of data and blocks of 320, three
  // blocks are read; the fourth would need 1280 bytes, so playback starts over and the last 40
  // bytes are left out.
  if (data_size_ < bytes_read_ + data_length_in_bytes) {
    // The end of the data: play on from the start position.
    if (wav.Rewind() == -1) {
      // Not an error: a stream played once ends this way, and the 0 lets the caller tell the end
      // from a failure.
      reading_ = false;
      return 0;
    }
    if (InitWavReading(wav, start_point_ms_, stop_point_ms_) == -1) {
      reading_ = false;
      return -1;
    }
  }
  int bytes_read = wav.Read(buffer, data_length_in_bytes);
  if (bytes_read < 0) {
    reading_ = false;
    return -1;
  }
  if (static_cast<size_t>(bytes_read) < data_length_in_bytes) {
    // The file ends before the data the header claims.
    if (!RewindWav(wav)) {
      reading_ = false;
      return -1;
    }
    // The whole block is read again, overwriting the partial one. A second short read means that
    // not even one block fits after the start point, so it gives up instead of looping forever.
    bytes_read = wav.Read(buffer, data_length_in_bytes);
    if (bytes_read < 0 || static_cast<size_t>(bytes_read) < data_length_in_bytes) {
      reading_ = false;
      return -1;
    }
  }
  bytes_read_ += static_cast<size_t>(bytes_read);
  playout_position_ms_ += 10;
  // Checked after the block, so the block that reaches the stop point is still delivered. With a
  // stop of 1020, 1019 < 1020 holds once the position is 1020 and playback restarts. A stop of 0
  // wraps to the largest unsigned value, which the position does not exceed, so it means no stop.
  if (stop_point_ms_ - 1 < playout_position_ms_) {
    if (!RewindWav(wav)) reading_ = false;
  }
  return bytes_read;
}

// Reads once, without looping: a request that goes beyond the data is refused with -1, and neither
// the position nor the stop point is involved.
int32_t ModuleFileUtility::ReadWavData(InStream& wav, int8_t* buffer, size_t length) {
  if (buffer == nullptr || !reading_) return -1;
  // Testing for an overrun first keeps the unsigned subtraction from wrapping.
  if (data_size_ < bytes_read_ || data_size_ - bytes_read_ < length) return -1;
  const int bytes_read = wav.Read(buffer, length);
  if (bytes_read < 0 || static_cast<size_t>(bytes_read) < length) return -1;
  bytes_read_ += length;
  return bytes_read;
}

// Delivers one block as a single channel. A mono file is read straight into the caller's buffer; a
// stereo one goes through temp_data_, since its block is twice what the caller must have room for.
// The 0 that marks the end is passed on.
int32_t ModuleFileUtility::ReadWavDataAsMono(InStream& wav, int8_t* out_data, size_t buffer_size) {
  Trace::Add(kTraceStream, kTraceFile, id_,
             "ModuleFileUtility::ReadWavDataAsMono(wav= 0x%p, outData= 0x%p, bufSize= %zu)", &wav,
             out_data, buffer_size);
  const size_t needed = wav_format_.channels == 2 ? read_size_in_bytes_ / 2 : read_size_in_bytes_;
  if (buffer_size < needed) {
    Trace::Add(kTraceError, kTraceFile, id_, "ReadWavDataAsMono: output buffer is too short!");
    return -1;
  }
  if (out_data == nullptr) {
    Trace::Add(kTraceError, kTraceFile, id_, "ReadWavDataAsMono: output buffer NULL!");
    return -1;
  }
  if (!reading_) {
    Trace::Add(kTraceError, kTraceFile, id_, "ReadWavDataAsMono: no longer reading file.");
    return -1;
  }
  int32_t bytes_read;
  if (wav_format_.channels == 2) {
    bytes_read = ReadWavBlockLooping(wav, temp_data_, read_size_in_bytes_);
    if (bytes_read > 0) {
      // Each left/right pair averaged with rounding.
      if (bytes_per_sample_ == 1) {
        const size_t pairs = static_cast<size_t>(bytes_read) / 2;
        for (size_t i = 0; i < pairs; ++i) {
          // Working forwards in place is possible because element i is written after elements 2i
          // and 2i + 1 have been read. 8-bit samples are handled as unsigned: 3 and 4 give (3 + 4
          // + 1) >> 1 = 4.
          temp_data_[i] =
              static_cast<uint8_t>((temp_data_[2 * i] + temp_data_[2 * i + 1] + 1) >> 1);
        }
      } else {
        const size_t pairs = static_cast<size_t>(bytes_read) / 4;
        int16_t* samples = reinterpret_cast<int16_t*>(temp_data_);
        for (size_t i = 0; i < pairs; ++i) {
          // The sum is made in 32 bits, since two loud 16-bit samples overflow 16: 30000 and 30001
          // add up to 60001 before halving.
          samples[i] = static_cast<int16_t>(
              (int32_t{samples[2 * i]} + int32_t{samples[2 * i + 1]} + 1) >> 1);
        }
      }
      bytes_read /= 2;
      memcpy(out_data, temp_data_, static_cast<size_t>(bytes_read));
    }
  } else {
    bytes_read = ReadWavBlockLooping(wav, reinterpret_cast<uint8_t*>(out_data), read_size_in_bytes_);
  }
  if (bytes_read < 0) {
    Trace::Add(kTraceError, kTraceFile, id_,
               "ReadWavDataAsMono: failed to read data from WAV file.");
    return -1;
  }
  return bytes_read;
}

// Delivers one block with left and right interleaved. A stereo file needs no change. A mono one is
// read into the front half of the buffer and then spread out, so the room required is twice the
// block: 640 bytes for 320 read.
int32_t ModuleFileUtility::ReadWavDataAsStereo(InStream& wav, int8_t* out_data,
                                               size_t buffer_size) {
  const bool mono = wav_format_.channels == 1;
  const size_t needed = mono ? read_size_in_bytes_ * 2 : read_size_in_bytes_;
  if (buffer_size < needed) {
    Trace::Add(kTraceError, kTraceFile, id_, "ReadWavDataAsStereo: output buffer is too short!");
    return -1;
  }
  if (out_data == nullptr) {
    Trace::Add(kTraceError, kTraceFile, id_, "ReadWavDataAsStereo: output buffer NULL!");
    return -1;
  }
  if (!reading_) {
    Trace::Add(kTraceError, kTraceFile, id_, "ReadWavDataAsStereo: no longer reading file.");
    return -1;
  }
  int32_t bytes_read = ReadWavBlockLooping(wav, reinterpret_cast<uint8_t*>(out_data), read_size_in_bytes_);
  if (bytes_read == 0) return 0;
  if (bytes_read < 0) {
    Trace::Add(kTraceError, kTraceFile, id_,
               "ReadWavDataAsStereo: failed to read data from WAV file.");
    return -1;
  }
  if (mono) {
    // Widened in place from the end, each sample into both channels.
    int16_t* samples = reinterpret_cast<int16_t*>(out_data);
    const size_t count = static_cast<size_t>(bytes_read) / 2;
    // Going backwards keeps unread samples intact, because the targets 2i and 2i + 1 are never
    // below i. For samples a, b the b goes to places 2 and 3 first, then a to 0 and 1. Going
    // forwards, a would overwrite b at once.
    for (size_t i = count; i-- > 0;) {
      samples[2 * i] = samples[i];
      samples[2 * i + 1] = samples[2 * i];
    }
    bytes_read *= 2;
  }
  return bytes_read;
}

// Splits a stereo block into two buffers, each with room for half of it; mono files are refused.
// The result counts the bytes of one channel. Unlike the interleaved form, it reports the end of
// the data as -1, because 0 from the common read is treated as a failure.
int32_t ModuleFileUtility::ReadWavDataAsStereo(InStream& wav, int8_t* out_left, int8_t* out_right,
                                               size_t buffer_size) {
  if (out_left == nullptr || out_right == nullptr) {
    Trace::Add(kTraceError, kTraceFile, id_, "ReadWavDataAsMono: an input buffer is NULL!");
    return -1;
  }
  if (wav_format_.channels != 2) {
    Trace::Add(kTraceError, kTraceFile, id_,
               "ReadWavDataAsStereo: WAV file does not contain stereo data!");
    return -1;
  }
  if (!reading_) {
    Trace::Add(kTraceError, kTraceFile, id_, "ReadWavDataAsStereo: no longer reading file.");
    return -1;
  }
  if (buffer_size < read_size_in_bytes_ / 2) {
    Trace::Add(kTraceError, kTraceFile, id_, "ReadWavData: Output buffers are too short!");
    return -1;
  }
  if (ReadWavBlockLooping(wav, temp_data_, read_size_in_bytes_) <= 0) {
    Trace::Add(kTraceError, kTraceFile, id_,
               "ReadWavDataAsStereo: failed to read data from WAV file.");
    return -1;
  }
  const size_t per_channel = read_size_in_bytes_ / 2;
  if (bytes_per_sample_ == 1) {
    for (size_t i = 0; i < per_channel; ++i) {
      out_left[i] = static_cast<int8_t>(temp_data_[2 * i]);
      out_right[i] = static_cast<int8_t>(temp_data_[2 * i + 1]);
    }
  } else {
    // Steps by one 2-byte sample of a channel while the source moves by a 4-byte pair: at i = 2
    // the left sample comes from bytes 4 and 5, the right one from bytes 6 and 7.
    for (size_t i = 0; i < per_channel; i += 2) {
      memcpy(out_left + i, temp_data_ + 2 * i, 2);
      memcpy(out_right + i, temp_data_ + 2 * i + 2, 2);
    }
  }
  return static_cast<int32_t>(per_channel);
}

// The id depends on the rate for L16 only, so L16 at 44100 Hz has none. Pre-encoded files store
// this id as their first byte, so changing the ids would make existing files unreadable.
int32_t ModuleFileUtility::CodecIdByName(const CodecInst& codec) const {
  if (strcasecmp(codec.plname, "PCMU") == 0) return kCodecPcmu;
  if (strcasecmp(codec.plname, "PCMA") == 0) return kCodecPcma;
  if (strcasecmp(codec.plname, "L16") == 0) {
    switch (codec.plfreq) {
      case 8000:
        return kCodecL16_8kHz;
      case 16000:
        return kCodecL16_16kHz;
      case 32000:
        return kCodecL16_32kHz;
      case 48000:
        return kCodecL16_48kHz;
    }
  }
  return kCodecNoCodec;
}

// Writes a header that claims no samples, because the length is not known yet; UpdateWavHeader
// fills it in. A-law and mu-law are written as 8000 Hz whatever the codec says. Writing is marked
// as active only once the header is out.
int32_t ModuleFileUtility::InitWavWriting(OutStream& wav, const CodecInst& codec_inst) {
  codec_id_ = CodecIdByName(codec_inst);
  if (codec_id_ == kCodecNoCodec) {
    Trace::Add(kTraceError, kTraceFile, id_, "codecInst identifies unsupported codec!");
    return -1;
  }
  writing_ = false;
  codec_ = codec_inst;
  // A codec that leaves the channel count at 0 is taken as mono; UpdateWavHeader makes the same
  // choice, so both headers agree.
  const size_t channels = codec_inst.channels == 0 ? 1 : codec_inst.channels;
  uint8_t header[kWavHeaderSize];
  if (codec_id_ == kCodecPcmu || codec_id_ == kCodecPcma) {
    WriteWavHeader(header, channels, 8000,
                   codec_id_ == kCodecPcmu ? kWavFormatMuLaw : kWavFormatALaw, 1, 0);
  } else if (CheckWavParameters(channels, codec_inst.plfreq, kWavFormatPcm, 2, 0)) {
    WriteWavHeader(header, channels, codec_inst.plfreq, kWavFormatPcm, 2, 0);
  } else {
    Trace::Add(kTraceError, kTraceFile, id_,
               "codecInst identifies unsupported codec for WAV file!");
    return -1;
  }
  if (!wav.Write(header, sizeof(header))) return -1;
  writing_ = true;
  // Counts audio only, without the header, since the final sample count is computed from it.
  bytes_written_ = 0;
  return 0;
}

int32_t ModuleFileUtility::WriteWavData(OutStream& out, const int8_t* buffer, size_t length) {
  Trace::Add(kTraceStream, kTraceFile, id_,
             "ModuleFileUtility::WriteWavData(out= 0x%p, buf= 0x%p, dataLen= %zu)", &out, buffer,
             length);
  if (buffer == nullptr) {
    Trace::Add(kTraceError, kTraceFile, id_, "WriteWavData: input buffer NULL!");
    return -1;
  }
  if (!out.Write(buffer, length)) return -1;
  bytes_written_ += length;
  return static_cast<int32_t>(length);
}

// Replaces the header with one that has the real length. Call it after the last WriteWavData: it
// rewinds the stream and leaves it just behind the header, where further audio would land on the
// first samples. For other codecs it returns 0 and writes nothing.
int32_t ModuleFileUtility::UpdateWavHeader(OutStream& wav) {
  if (wav.Rewind() == -1) return -1;
  const size_t channels = codec_.channels == 0 ? 1 : codec_.channels;
  uint8_t header[kWavHeaderSize];
  if (StartsWithIgnoringCase(codec_.plname, "L16")) {
    // The byte count is rounded down to a multiple of this value. At 16 kHz mono it is 160, so
    // 1650 bytes are counted as 1600, which is 800 samples. The test for 0 guards the modulo
    // against rates below 100.
    const size_t block = channels * static_cast<size_t>(codec_.plfreq / 100);
    const size_t samples = block == 0 ? 0 : (bytes_written_ - bytes_written_ % block) / 2;
    if (!CheckWavParameters(channels, codec_.plfreq, kWavFormatPcm, 2, samples)) return -1;
    WriteWavHeader(header, channels, codec_.plfreq, kWavFormatPcm, 2, samples);
  } else if (StartsWithIgnoringCase(codec_.plname, "PCMU") ||
             StartsWithIgnoringCase(codec_.plname, "PCMA")) {
    // One byte a sample and 80 samples in 10 ms at 8 kHz: 1000 mono bytes are counted as 960.
    const size_t samples = bytes_written_ - bytes_written_ % (channels * 80);
    const WavFormat format =
        StartsWithIgnoringCase(codec_.plname, "PCMU") ? kWavFormatMuLaw : kWavFormatALaw;
    if (!CheckWavParameters(channels, 8000, format, 1, samples)) return -1;
    WriteWavHeader(header, channels, 8000, format, 1, samples);
  } else {
    return 0;
  }
  return wav.Write(header, sizeof(header)) ? 0 : -1;
}

// The file starts with one byte holding the codec id that InitPreEncodedWriting stored. It must
// equal the id of the codec the caller names, so L16 at 8 kHz does not open a file written as L16
// at 16 kHz.
int32_t ModuleFileUtility::InitPreEncodedReading(InStream& in, const CodecInst& codec_inst) {
  uint8_t codec_byte;
  if (in.Read(&codec_byte, 1) != 1) return -1;
  codec_id_ = CodecIdByName(codec_inst);
  if (codec_id_ == kCodecNoCodec) {
    Trace::Add(kTraceError, kTraceFile, id_, "Pre-encoded file send codec mismatch!");
    return -1;
  }
  codec_ = codec_inst;
  if (codec_byte != codec_id_) {
    Trace::Add(kTraceError, kTraceFile, id_, "Pre-encoded file format codec mismatch!");
    return -1;
  }
  reading_ = true;
  return 0;
}

// Each frame is preceded by its length in two bytes, low byte first, so frames may differ in size.
// The length is checked against the buffer before any of the frame is copied, and the result is
// the number of bytes the stream gave.
int32_t ModuleFileUtility::ReadPreEncodedData(InStream& in, int8_t* out_data, size_t buffer_size) {
  Trace::Add(kTraceStream, kTraceFile, id_,
             "ModuleFileUtility::ReadPreEncodedData(in= 0x%p, outData= 0x%p, bufferSize= %zu)", &in,
             out_data, buffer_size);
  if (out_data == nullptr) {
    Trace::Add(kTraceError, kTraceFile, id_, "output buffer NULL");
    return -1;
  }
  uint8_t length_bytes[2];
  if (in.Read(length_bytes, 2) != 2) {
    // The end of the frames: play on from the first one.
    uint8_t codec_byte;
    // The codec byte was checked by the Init and is only stepped over here. A stream that cannot
    // rewind ends with -1.
    if (in.Rewind() != 0 || in.Read(&codec_byte, 1) != 1 || in.Read(length_bytes, 2) != 2) {
      return -1;
    }
  }
  const size_t frame_length = ReadLe16(length_bytes);
  if (buffer_size < frame_length) {
    Trace::Add(kTraceError, kTraceFile, id_,
               "buffer not large enough to read %zu bytes of pre-encoded data!", frame_length);
    return -1;
  }
  return in.Read(out_data, frame_length);
}

int32_t ModuleFileUtility::InitPreEncodedWriting(OutStream& out, const CodecInst& codec_inst) {
  codec_id_ = CodecIdByName(codec_inst);
  if (codec_id_ == kCodecNoCodec) {
    Trace::Add(kTraceError, kTraceFile, id_, "CodecInst not recognized!");
    return -1;
  }
  codec_ = codec_inst;
  writing_ = true;
  // The codec byte counts as written.
  bytes_written_ = 1;
  const uint8_t codec_byte = static_cast<uint8_t>(codec_id_);
  return out.Write(&codec_byte, 1) ? 0 : -1;
}

int32_t ModuleFileUtility::WritePreEncodedData(OutStream& out, const int8_t* buffer,
                                               size_t length) {
  if (buffer == nullptr) {
    Trace::Add(kTraceError, kTraceFile, id_, "buffer NULL");
    return -1;
  }
  // The length has to fit the two-byte prefix. 300 is stored as 0x2C, 0x01, and ReadPreEncodedData
  // puts it together again as 44 + 256.
  if (length > 32767) return -1;
  const uint8_t length_bytes[2] = {static_cast<uint8_t>(length & 0xff),
                                   static_cast<uint8_t>(length >> 8)};
  if (!out.Write(length_bytes, 2) || !out.Write(buffer, length)) return -1;
  bytes_written_ += length + 2;
  // Includes the prefix, so the result is larger than the length passed in.
  return static_cast<int32_t>(length + 2);
}

// Always fails, after recording the positions and consuming the header line, so reading is never
// marked as active for this format.
int32_t ModuleFileUtility::InitCompressedReading(InStream& in, uint32_t start, uint32_t stop) {
  Trace::Add(kTraceModuleCall, kTraceFile, id_,
             "ModuleFileUtility::InitCompressedReading(in= 0x%p, start= %d, stop= %d)", &in, start,
             stop);
  codec_id_ = kCodecNoCodec;
  playout_position_ms_ = 0;
  reading_ = false;
  start_point_ms_ = start;
  stop_point_ms_ = stop;
  ReadLine(in, kMaxCompressedHeaderLine - 1);
  return -1;  // No compressed codec is known.
}

// Returns -1 on both paths; they differ only in the message traced.
int32_t ModuleFileUtility::ReadCompressedData(InStream& in, int8_t* out_data, size_t buffer_size) {
  Trace::Add(kTraceStream, kTraceFile, id_,
             "ModuleFileUtility::ReadCompressedData(in=0x%p, outData=0x%p, bytes=%zu)", &in,
             out_data, buffer_size);
  if (!reading_) {
    Trace::Add(kTraceError, kTraceFile, id_, "not currently reading!");
    return -1;
  }
  Trace::Add(kTraceError, kTraceFile, id_,
             "ReadCompressedData() no bytes read, codec not supported");
  return -1;
}

int32_t ModuleFileUtility::InitCompressedWriting(OutStream& out, const CodecInst& codec_inst) {
  Trace::Add(kTraceModuleCall, kTraceFile, id_,
             "ModuleFileUtility::InitCompressedWriting(out= 0x%p, codecName= %s)", &out,
             codec_inst.plname);
  writing_ = false;
  Trace::Add(kTraceError, kTraceFile, id_, "codecInst defines unsupported compression codec!");
  return -1;
}

int32_t ModuleFileUtility::WriteCompressedData(OutStream& out, const int8_t* buffer,
                                               size_t length) {
  if (buffer == nullptr) {
    Trace::Add(kTraceError, kTraceFile, id_, "buffer NULL");
    return -1;
  }
  return out.Write(buffer, length) ? static_cast<int32_t>(length) : -1;
}

// Sets codec_ for 16-bit mono PCM and its id. An unlisted rate returns before anything is touched.
// The packet size at 48 kHz is a parameter because reading passes 320 and writing 960. Channels
// are set to 1 here, so a caller that wants stereo must change them afterwards.
bool ModuleFileUtility::SetPcmCodec(uint32_t freq, int packet_size_48k) {
  int packet_size;
  int rate;
  int32_t id;
  switch (freq) {
    case 8000:
      packet_size = 160, rate = 128000, id = kCodecL16_8kHz;
      break;
    case 16000:
      packet_size = 320, rate = 256000, id = kCodecL16_16kHz;
      break;
    case 32000:
      packet_size = 320, rate = 512000, id = kCodecL16_32kHz;
      break;
    case 48000:
      packet_size = packet_size_48k, rate = 768000, id = kCodecL16_48kHz;
      break;
    default:
      return false;  // The previous codec stays.
  }
  SetCodecName(&codec_, "L16");
  codec_.pltype = -1;
  codec_.channels = 1;
  codec_.plfreq = static_cast<int>(freq);
  codec_.pacsize = packet_size;
  codec_.rate = rate;
  codec_id_ = id;
  return true;
}

// Raw PCM has no header, so the rate comes from the caller and the stream must stand at its first
// byte. The position starts at 0 and moves to the start point in 10 ms steps. Reading is marked as
// active last, so a file that ends before the start point leaves it off.
int32_t ModuleFileUtility::InitPCMReading(InStream& pcm, uint32_t start, uint32_t stop,
                                          uint32_t freq) {
  Trace::Add(kTraceModuleCall, kTraceFile, id_,
             "ModuleFileUtility::InitPCMReading(pcm= 0x%p, start=%d, stop=%d, freq=%d)", &pcm,
             start, stop, freq);
  playout_position_ms_ = 0;
  start_point_ms_ = start;
  stop_point_ms_ = stop;
  reading_ = false;
  // Other rates would give blocks of no bytes, which no read ever ends.
  if (!SetPcmCodec(freq, 320)) return -1;
  // A stream that knows its channel count wins over the engine mode. This must follow SetPcmCodec,
  // which resets the count to 1.
  const size_t own_channels = pcm.PcmChannels();
  if (own_channels == 1 || own_channels == 2) {
    codec_.channels = own_channels;
  } else if (KivGlobalConfig::GetEngineMode() == kStereoEngineMode) {
    codec_.channels = 2;
  }
  read_size_in_bytes_ = freq / 50;
  while (playout_position_ms_ < start) {
    if (pcm.Read(temp_data_, read_size_in_bytes_) != static_cast<int>(read_size_in_bytes_)) {
      return -1;
    }
    playout_position_ms_ += 10;
  }
  reading_ = true;
  return 0;
}

// Reads one 10 ms block. At the end of the file the block is completed from the start position, so
// a loop has no gap. If the stream cannot rewind, the remaining bytes are returned as a short
// block, and a later read that finds nothing returns -1.
int32_t ModuleFileUtility::ReadPCMData(InStream& pcm, int8_t* out_data, size_t buffer_size) {
  Trace::Add(kTraceStream, kTraceFile, id_,
             "ModuleFileUtility::ReadPCMData(pcm= 0x%p, outData= 0x%p, bufSize= %zu)", &pcm,
             out_data, buffer_size);
  if (out_data == nullptr) {
    Trace::Add(kTraceError, kTraceFile, id_, "buffer NULL");
    return -1;
  }
  // 10 ms of 2-byte samples take rate / 50 bytes a channel: 16000 gives 320, and 640 for stereo.
  const size_t block = codec_.channels * static_cast<size_t>(codec_.plfreq / 50);
  if (buffer_size < block) {
    Trace::Add(kTraceError, kTraceFile, id_,
               "ReadPCMData: buffer not long enough for a 10ms frame.");
    return -1;
  }
  if (block == 0) {
    Trace::Add(kTraceError, kTraceFile, id_, "ReadPCMData: end of file");
    return -1;
  }
  int bytes_read = pcm.Read(out_data, block);
  if (bytes_read < 0) bytes_read = 0;
  if (static_cast<size_t>(bytes_read) < block) {
    // The end of the file: the rest of the block from the start position.
    if (pcm.Rewind() != 0) {
      reading_ = false;
      if (bytes_read > 0) return bytes_read;
      Trace::Add(kTraceError, kTraceFile, id_, "ReadPCMData: end of file");
      return -1;
    }
    // With a block of 640 and 200 bytes left, those 200 stay at the front and 440 are read behind
    // them. If nothing more can be read, the 200 are still delivered before reading ends.
    const int partial = bytes_read;
    int rest = -1;
    if (InitPCMReading(pcm, start_point_ms_, stop_point_ms_,
                       static_cast<uint32_t>(codec_.plfreq)) == 0) {
      rest = pcm.Read(out_data + partial, block - static_cast<size_t>(partial));
    }
    if (rest <= 0) {
      reading_ = false;
      if (partial > 0) return partial;
      Trace::Add(kTraceError, kTraceFile, id_, "ReadPCMData: Failed to rewind audio file.");
      return -1;
    }
    bytes_read = partial + rest;
  }
  playout_position_ms_ += 10;
  // The same stop rule as for WAV: the block already read is returned even when the restart fails.
  if (stop_point_ms_ - 1 < playout_position_ms_) {
    if (pcm.Rewind() != 0 || InitPCMReading(pcm, start_point_ms_, stop_point_ms_,
                                            static_cast<uint32_t>(codec_.plfreq)) != 0) {
      reading_ = false;
    }
  }
  return bytes_read;
}

// Nothing is written to the stream, as raw PCM has no header.
int32_t ModuleFileUtility::InitPCMWriting(OutStream& /*out*/, uint32_t freq) {
  SetPcmCodec(freq, 960);
  // Works only while the L16 ids lie together, with 8 kHz lowest and 48 kHz highest.
  if (codec_id_ < kCodecL16_8kHz || codec_id_ > kCodecL16_48kHz) {
    Trace::Add(kTraceError, kTraceFile, id_, "CodecInst is not 8KHz PCM or 16KHz PCM!");
    return -1;
  }
  writing_ = true;
  bytes_written_ = 0;
  return 0;
}

int32_t ModuleFileUtility::WritePCMData(OutStream& out, const int8_t* buffer, size_t length) {
  if (buffer == nullptr) {
    Trace::Add(kTraceError, kTraceFile, id_, "buffer NULL");
    return -1;
  }
  if (!out.Write(buffer, length)) return -1;
  bytes_written_ += length;
  return static_cast<int32_t>(length);
}

// Before a successful Init codec_ may hold zeros or values from a failed attempt, so it is given
// out only while reading or writing.
int32_t ModuleFileUtility::codec_info(CodecInst* codec_inst) const {
  if (!reading_ && !writing_) {
    Trace::Add(kTraceError, kTraceFile, id_, "CodecInst: not currently reading audio file!");
    return -1;
  }
  *codec_inst = codec_;
  return 0;
}

// Estimates the length from the file size and the format, without reading the audio. The rate
// argument is ignored. For a WAV the header is parsed into this object's own fields, so calling it
// in the middle of reading another WAV would disturb that read.
int32_t ModuleFileUtility::FileDurationMs(const char* file_name, FileFormats file_format,
                                          uint32_t /*freq_in_hz*/) {
  if (file_name == nullptr) {
    Trace::Add(kTraceError, kTraceFile, id_, "filename NULL");
    return -1;
  }
  struct stat file_info;
  if (stat(file_name, &file_info) != 0) {
    Trace::Add(kTraceError, kTraceFile, id_, "failed to retrieve file size with stat!");
    return -1;
  }
  std::unique_ptr<FileWrapper> in(FileWrapper::Create());
  if (!in->OpenFile(file_name, true)) {
    Trace::Add(kTraceError, kTraceFile, id_, "failed to open file %s!", file_name);
    return -1;
  }
  const int64_t size = file_info.st_size;
  int64_t duration = -1;
  switch (file_format) {
    case kFileFormatWavFile:
      if (ReadWavHeader(*in) == -1) {
        Trace::Add(kTraceError, kTraceFile, id_, "failed to read WAV file header!");
        return -1;
      }
      // A header claiming under 1000 bytes a second would divide by zero.
      if (wav_format_.avg_bytes_per_sec < 1000 || size < static_cast<int64_t>(kWavHeaderSize)) {
        return -1;
      }
      // Bytes after the header divided by bytes a millisecond: a file of 32044 bytes at 32000
      // bytes a second gives 32000 / 32 = 1000 ms.
      duration =
          (size - static_cast<int64_t>(kWavHeaderSize)) / (wav_format_.avg_bytes_per_sec / 1000);
      break;
    case kFileFormatCompressedFile:
      if (!ReadLine(*in, kMaxCompressedHeaderLine - 1)) return -1;
      duration = -1;
      break;
    case kFileFormatPreencodedFile:
      Trace::Add(kTraceError, kTraceFile, id_, "cannot determine duration of Pre-Encoded file!");
      return -1;
    case kFileFormatPcm16kHzFile:
      // 16000 samples of 2 bytes a second are 32 bytes a millisecond; at 8 kHz it is 16.
      duration = size / 32;
      break;
    case kFileFormatPcm8kHzFile:
      duration = size / 16;
      break;
    default:
      Trace::Add(kTraceError, kTraceFile, id_, "unsupported file format %d!", file_format);
      return -1;
  }
  // The division is done in 64 bits, so a very large file is capped here and does not wrap to a
  // negative length, which would look like an error.
  return duration > INT32_MAX ? INT32_MAX : static_cast<int32_t>(duration);
}

// Falls back to 0 once reading has ended, so the last position has to be fetched before that.
uint32_t ModuleFileUtility::PlayoutPosition() const { return reading_ ? playout_position_ms_ : 0; }

}  // namespace webrtc
