/*
 * Drives ModuleFileUtility through in-memory streams and checks returned byte counts, sample
 * values and codec fields for WAV, raw PCM, pre-encoded and compressed files. A test builds its
 * file image from chunk helpers or writes it with the utility, runs the matching Init call first,
 * then reads or writes in 10 ms blocks. Sample data are mostly ramps, so a value read back tells
 * which position in the file it came from; this is how looping, start offsets and channel order
 * are told apart. A block is rate / 100 samples per channel, so 16 kHz 16-bit mono gives 320
 * bytes. The engine mode is the one setting shared beyond a single test, and the test that changes
 * it puts it back.
 */
#include "webrtc/modules/media_file/media_file_utility.h"

#include <string.h>

#include <vector>

#include "gtest/gtest.h"
#include "test/support/recorded_trace.h"
#include "test/support/scoped_temp_dir.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/modules/media_file/media_file_test_streams.h"

namespace webrtc {
namespace {

using test::Chunk;
using test::FmtBody;
using test::Le16;
using test::Le32;
using test::MemoryInStream;
using test::MemoryOutStream;
using test::PcmWav;
using test::Samples;
using test::Wav;

// Each value is first plus its index, so Ramp(160, 7) runs from 7 to 166 and a sample identifies
// its own offset.
std::vector<int16_t> Ramp(size_t count, int16_t first = 0) {
  std::vector<int16_t> samples(count);
  for (size_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>(first + i);
  return samples;
}

// The length is in bytes and must be even: the vector holds length / 2 samples while memcpy copies
// length bytes. Samples are taken in the byte order of the host.
std::vector<int16_t> AsSamples(const int8_t* bytes, size_t length) {
  std::vector<int16_t> samples(length / 2);
  memcpy(samples.data(), bytes, length);
  return samples;
}

// Accepted headers must also deliver a first block of the right size; rejected ones only need to
// fail in InitWavReading. The 44.1 kHz file is reported as 44000 Hz, so its block is 440 samples
// or 880 bytes, although 441 samples are stored. The 192 kHz stereo mu-law case needs 192000 * 2 /
// 100 = 3840 bytes per block, twice the 1920 allowed. The smallest fmt body holding all the fields
// is 16 bytes, so 14 is refused.
TEST(ModuleFileUtilityTest, WavHeadersReadAsTheirCodec) {
  struct Case {
    const char* name;
    std::string file;
    int32_t init;
    const char* codec;
    int frequency;
    int packet_size;
    // Counted after averaging to mono: 48 kHz stereo reads 1920 bytes from the file but returns
    // 960. A-law and mu-law take one byte per sample, hence 80 at 8 kHz.
    size_t mono_block_bytes;
  } cases[] = {
      {"LIST before fmt and data",
       Wav(Chunk("LIST", "INFOINAM\x02\0\0\0x\0") + Chunk("fmt ", FmtBody(1, 1, 16000, 16)) +
           Chunk("data", Samples(Ramp(320)))),
       0, "L16", 16000, 320, 320},
      {"18-byte fmt",
       Wav(Chunk("fmt ", FmtBody(1, 1, 8000, 16) + Le16(0)) + Chunk("data", Samples(Ramp(160)))), 0,
       "L16", 8000, 160, 160},
      {"44.1 kHz mono", PcmWav(44100, 1, Ramp(441)), 0, "L16", 44000, 440, 880},
      {"22.05 kHz", PcmWav(22050, 1, Ramp(441)), 0, "L16", 22000, 220, 440},
      {"48 kHz stereo", PcmWav(48000, 2, Ramp(960)), 0, "L16", 48000, 480, 960},
      {"mu-law", Wav(Chunk("fmt ", FmtBody(7, 1, 8000, 8)) + Chunk("data", std::string(80, 'x'))),
       0, "PCMU", 8000, 80, 80},
      {"A-law", Wav(Chunk("fmt ", FmtBody(6, 1, 8000, 8)) + Chunk("data", std::string(80, 'x'))), 0,
       "PCMA", 8000, 80, 80},
      {"no RIFF", "RIFX" + Le32(4) + "WAVE", -1, "", 0, 0, 0},
      {"too short", "RIFF", -1, "", 0, 0, 0},
      {"tag 3 (float)", Wav(Chunk("fmt ", FmtBody(3, 1, 16000, 16)) + Chunk("data", "")), -1, "", 0,
       0, 0},
      {"three channels", Wav(Chunk("fmt ", FmtBody(1, 3, 16000, 16)) + Chunk("data", "")), -1, "",
       0, 0, 0},
      {"zero channels", Wav(Chunk("fmt ", FmtBody(1, 0, 16000, 16)) + Chunk("data", "")), -1, "", 0,
       0, 0},
      {"24 bits", Wav(Chunk("fmt ", FmtBody(1, 1, 16000, 24)) + Chunk("data", "")), -1, "", 0, 0,
       0},
      {"zero rate", Wav(Chunk("fmt ", FmtBody(7, 1, 0, 8)) + Chunk("data", "")), -1, "", 0, 0, 0},
      {"blocks beyond 1920 bytes", Wav(Chunk("fmt ", FmtBody(7, 2, 192000, 8)) + Chunk("data", "")),
       -1, "", 0, 0, 0},
      {"unsupported PCM rate", PcmWav(12345, 1, Ramp(160)), -1, "", 0, 0, 0},
      {"no fmt chunk", Wav(Chunk("data", Samples(Ramp(160)))), -1, "", 0, 0, 0},
      {"fmt size near 2^32", Wav("fmt " + Le32(0xFFFFFFF0u) + FmtBody(1, 1, 16000, 16)), -1, "", 0,
       0, 0},
      {"other chunk past the end", Wav("LIST" + Le32(0xFFFFFFFFu) + "abc"), -1, "", 0, 0, 0},
      {"fmt chunk too small", Wav(Chunk("fmt ", std::string(14, '\0'))), -1, "", 0, 0, 0},
  };
  for (const Case& c : cases) {
    ModuleFileUtility utility(0);
    MemoryInStream in(c.file);
    ASSERT_EQ(c.init, utility.InitWavReading(in)) << c.name;
    // After a failed init there is no codec to query, so the remaining columns of such a row are
    // placeholders.
    if (c.init != 0) continue;
    CodecInst codec;
    ASSERT_EQ(0, utility.codec_info(&codec));
    EXPECT_STREQ(c.codec, codec.plname) << c.name;
    EXPECT_EQ(c.frequency, codec.plfreq) << c.name;
    EXPECT_EQ(c.packet_size, codec.pacsize) << c.name;
    int8_t out[1920];
    EXPECT_EQ(static_cast<int32_t>(c.mono_block_bytes), utility.ReadWavDataAsMono(in, out, 1920))
        << c.name;
  }
}

// Halves round upwards: 1000 and 2001 average to 1500.5 and give 1501, -1 and 0 give 0, and -5 and
// 2 give -1 from -1.5. The pairs at both limits need a sum wider than 16 bits, as 32767 + 32767 is
// 65534.
TEST(ModuleFileUtilityTest, StereoReadAsMonoAveragesWithRounding) {
  const std::vector<int16_t> pairs = {1000, 2001, -1, 0, -32768, -32768, 32767, 32767, -5, 2};
  std::vector<int16_t> samples = pairs;
  samples.resize(320, 0);  // One 10 ms stereo block at 16 kHz.
  ModuleFileUtility utility(0);
  MemoryInStream in(PcmWav(16000, 2, samples));
  ASSERT_EQ(0, utility.InitWavReading(in));
  int8_t out[640];
  // The 160 pairs of the block are 640 bytes in the file and become 160 mono samples, 320 bytes.
  ASSERT_EQ(320, utility.ReadWavDataAsMono(in, out, sizeof(out)));
  const std::vector<int16_t> mono = AsSamples(out, 10);
  EXPECT_EQ((std::vector<int16_t>{1501, 0, -32768, 32767, -1}), mono);
  EXPECT_EQ(-1, utility.ReadWavDataAsMono(in, out, 319)) << "buffer too short";
}

TEST(ModuleFileUtilityTest, StereoReadsSplitOrWiden) {
  ModuleFileUtility stereo(0);
  std::vector<int16_t> samples(320);
  // Even positions are the left channel and hold i, odd ones are the right and hold -i. Pair 1 is
  // therefore 2 and -3, which would show swapped channels or a wrong stride.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i % 2 ? -i : i);
  MemoryInStream in(PcmWav(16000, 2, samples));
  ASSERT_EQ(0, stereo.InitWavReading(in));
  int8_t left[320], right[320];
  // The length is per channel here: 160 samples of 2 bytes go to each buffer.
  ASSERT_EQ(320, stereo.ReadWavDataAsStereo(in, left, right, 320));
  EXPECT_EQ(2, AsSamples(left, 320)[1]);
  EXPECT_EQ(-3, AsSamples(right, 320)[1]);

  ModuleFileUtility mono(0);
  MemoryInStream mono_in(PcmWav(16000, 1, Ramp(160, 7)));
  ASSERT_EQ(0, mono.InitWavReading(mono_in));
  EXPECT_EQ(-1, mono.ReadWavDataAsStereo(mono_in, left, right, 320)) << "not a stereo file";
  int8_t wide[640];
  EXPECT_EQ(-1, mono.ReadWavDataAsStereo(mono_in, wide, 639));
  // Each of the 160 mono samples is written twice, so the block needs 640 bytes and one byte less
  // is refused. The last sample, 7 + 159 = 166, fills positions 318 and 319.
  ASSERT_EQ(640, mono.ReadWavDataAsStereo(mono_in, wide, 640));
  const std::vector<int16_t> widened = AsSamples(wide, 640);
  EXPECT_EQ(7, widened[0]);
  EXPECT_EQ(7, widened[1]);
  EXPECT_EQ(166, widened[318]);
  EXPECT_EQ(166, widened[319]);
}

TEST(ModuleFileUtilityTest, WavLoopsAtTheEndAndStopsWhenTheStreamCannotRewind) {
  // 25 ms of data: two whole blocks, then the read of a third would pass it.
  const std::string file = PcmWav(16000, 1, Ramp(400, 1));
  int8_t out[320];
  {
    ModuleFileUtility utility(0);
    MemoryInStream in(file);
    ASSERT_EQ(0, utility.InitWavReading(in));
    ASSERT_EQ(320, utility.ReadWavDataAsMono(in, out, 320));
    ASSERT_EQ(320, utility.ReadWavDataAsMono(in, out, 320));
    // The ramp starts at 1, so the second block of 160 samples begins with 161, and a 1 further
    // down can only mean the start of the data.
    EXPECT_EQ(161, AsSamples(out, 320)[0]);
    ASSERT_EQ(320, utility.ReadWavDataAsMono(in, out, 320));
    EXPECT_EQ(1, AsSamples(out, 320)[0]) << "played on from the start";
    EXPECT_EQ(1, in.rewinds);
  }
  {
    ModuleFileUtility utility(0);
    // With rewinding refused, the third read returns 0 for the end and also ends the reading
    // state, so a fourth read gives -1.
    MemoryInStream in(file, false);
    ASSERT_EQ(0, utility.InitWavReading(in));
    utility.ReadWavDataAsMono(in, out, 320);
    utility.ReadWavDataAsMono(in, out, 320);
    EXPECT_EQ(0, utility.ReadWavDataAsMono(in, out, 320));
    EXPECT_EQ(-1, utility.ReadWavDataAsMono(in, out, 320)) << "no longer reading";
  }
  {
    // A data size past the end of the file: the file is looped as far as it goes.
    const std::string header =
        Wav(Chunk("fmt ", FmtBody(1, 1, 16000, 16))) + "data" + Le32(0xFFFFFFF0u);
    // The 200 samples are 400 bytes: one whole block and 80 bytes over. The second read comes up
    // short, rewinds and returns the first block again.
    ModuleFileUtility utility(0);
    MemoryInStream in(header + Samples(Ramp(200, 1)));
    ASSERT_EQ(0, utility.InitWavReading(in));
    EXPECT_EQ(320, utility.ReadWavDataAsMono(in, out, 320));
    EXPECT_EQ(320, utility.ReadWavDataAsMono(in, out, 320));
    EXPECT_EQ(1, AsSamples(out, 320)[0]);
    ModuleFileUtility short_utility(0);
    MemoryInStream short_in(header + Samples(Ramp(100, 1)));
    ASSERT_EQ(0, short_utility.InitWavReading(short_in));
    // 100 samples are 200 bytes, less than one block even from the start. The read must give up
    // after the rewind instead of looping without end.
    EXPECT_EQ(-1, short_utility.ReadWavDataAsMono(short_in, out, 320))
        << "a rewind finds no whole block";
  }
}

TEST(ModuleFileUtilityTest, WavStartAndStopPositions) {
  ModuleFileUtility utility(0);
  MemoryInStream in(PcmWav(8000, 1, Ramp(800)));  // 100 ms.
  // At 8 samples per ms, starting at 30 ms skips 240 samples, which is the first value expected
  // below. Two blocks of 10 ms then reach the stop at 50 ms.
  ASSERT_EQ(0, utility.InitWavReading(in, 30, 50));
  EXPECT_EQ(30u, utility.PlayoutPosition());
  int8_t out[160];
  ASSERT_EQ(160, utility.ReadWavDataAsMono(in, out, 160));
  EXPECT_EQ(240, AsSamples(out, 160)[0]);
  ASSERT_EQ(160, utility.ReadWavDataAsMono(in, out, 160));
  // The rewind happens inside the read that reaches the stop, so the position is already back at
  // 30 and never seen as 50.
  EXPECT_EQ(30u, utility.PlayoutPosition()) << "rewound at the stop position";
  ASSERT_EQ(160, utility.ReadWavDataAsMono(in, out, 160));
  EXPECT_EQ(240, AsSamples(out, 160)[0]);

  ModuleFileUtility late(0);
  MemoryInStream short_in(PcmWav(8000, 1, Ramp(80)));
  // The file lasts 10 ms, so skipping to 20 ms runs out of data and the init itself fails.
  EXPECT_EQ(-1, late.InitWavReading(short_in, 20, 0)) << "EOF before start position";
}

TEST(ModuleFileUtilityTest, PcmRewindsAfterTheHundredthReadAtAStopOf1000Ms) {
  std::vector<int16_t> samples(16000 * 2);  // 2 s at 16 kHz.
  // Every sample holds the index of its 10 ms block, so read number n must return n - 1.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i / 160);
  ModuleFileUtility utility(0);
  MemoryInStream in(Samples(samples));
  ASSERT_EQ(0, utility.InitPCMReading(in, 0, 1000, 16000));
  int8_t out[320];
  for (int read = 1; read <= 100; ++read) {
    ASSERT_EQ(320, utility.ReadPCMData(in, out, 320)) << read;
    ASSERT_EQ(read - 1, AsSamples(out, 320)[0]);
  }
  // The file holds 2 s, so this rewind comes from the stop position and not from the end of the
  // data. It belongs to the hundredth read; one read earlier or later would shift the loop by 10
  // ms.
  EXPECT_EQ(1, in.rewinds);
  ASSERT_EQ(320, utility.ReadPCMData(in, out, 320));
  EXPECT_EQ(0, AsSamples(out, 320)[0]);
  EXPECT_EQ(-1, utility.ReadPCMData(in, out, 319));
}

TEST(ModuleFileUtilityTest, PcmEndOfFileWithoutRewind) {
  ModuleFileUtility utility(0);
  MemoryInStream in(Samples(Ramp(240)), false);  // 1.5 blocks at 16 kHz.
  ASSERT_EQ(0, utility.InitPCMReading(in, 0, 0, 16000));
  int8_t out[320];
  EXPECT_EQ(320, utility.ReadPCMData(in, out, 320));
  // 240 samples are 480 bytes, leaving 160 after the first block. When the stream cannot rewind,
  // raw PCM hands out this remainder, whereas a WAV read in the same position returns 0.
  EXPECT_EQ(160, utility.ReadPCMData(in, out, 320)) << "the partial block";
  ModuleFileUtility empty(0);
  // This stream can rewind, so the -1 comes from there being no data at all.
  MemoryInStream nothing("", true);
  ASSERT_EQ(0, empty.InitPCMReading(nothing, 0, 0, 8000));
  EXPECT_EQ(-1, empty.ReadPCMData(nothing, out, 320)) << "an empty file never loops";
  EXPECT_EQ(-1, empty.InitPCMReading(nothing, 0, 0, 44100));
}

// The file starts with one codec id byte, 8 for PCMU, followed by frames with a two-byte length,
// low byte first: 100 is stored as 0x64 0x00. A frame of 100 bytes thus reports 102 written.
TEST(ModuleFileUtilityTest, PreEncodedFramesRoundTripAndLoop) {
  CodecInst pcmu = {0, "PCMU", 8000, 160, 1, 64000};
  MemoryOutStream out;
  ModuleFileUtility writer(0);
  ASSERT_EQ(0, writer.InitPreEncodedWriting(out, pcmu));
  std::vector<int8_t> big(40000, 1);
  // The total size checked below is 1 + 102 + 62, so a refused frame must leave nothing in the
  // stream, not even its length.
  EXPECT_EQ(-1, writer.WritePreEncodedData(out, big.data(), big.size()));
  std::vector<int8_t> frame(100, 5);
  EXPECT_EQ(102, writer.WritePreEncodedData(out, frame.data(), frame.size()));
  frame.assign(60, 6);
  EXPECT_EQ(62, writer.WritePreEncodedData(out, frame.data(), frame.size()));
  ASSERT_EQ(std::string("\x08\x64\x00", 3), out.bytes().substr(0, 3));
  ASSERT_EQ(1u + 102u + 62u, out.bytes().size());

  ModuleFileUtility reader(0);
  MemoryInStream in(out.bytes());
  // The 8 here is the payload type of PCMA, not the id stored in the file, where PCMA is 9 and 8
  // means PCMU.
  CodecInst pcma = {8, "PCMA", 8000, 160, 1, 64000};
  EXPECT_EQ(-1, reader.InitPreEncodedReading(in, pcma)) << "codec mismatch";
  MemoryInStream again(out.bytes());
  ASSERT_EQ(0, reader.InitPreEncodedReading(again, pcmu));
  int8_t buffer[200];
  EXPECT_EQ(-1, reader.ReadPreEncodedData(again, buffer, 99)) << "buffer too small";
  // A new stream is used because the refused read has already consumed part of the previous one.
  MemoryInStream third(out.bytes());
  ASSERT_EQ(0, reader.InitPreEncodedReading(third, pcmu));
  EXPECT_EQ(100, reader.ReadPreEncodedData(third, buffer, sizeof(buffer)));
  EXPECT_EQ(60, reader.ReadPreEncodedData(third, buffer, sizeof(buffer)));
  // The loop has to pass the codec id byte again after rewinding. Read as part of a length, 0x08
  // 0x64 would give 25608 instead of 100.
  EXPECT_EQ(100, reader.ReadPreEncodedData(third, buffer, sizeof(buffer))) << "looped";
  // A length near 65535 in a short file is refused, never read past the buffer.
  MemoryInStream hostile(std::string("\x08", 1) + Le16(0xFFFF) + "abc");
  ModuleFileUtility victim(0);
  // Init succeeds since the codec id matches; the frame length is judged only when the frame is
  // read.
  ASSERT_EQ(0, victim.InitPreEncodedReading(hostile, pcmu));
  EXPECT_EQ(-1, victim.ReadPreEncodedData(hostile, buffer, sizeof(buffer)));
}

// A block is rate / 100 * channels * bytes per sample: 48 kHz stereo L16 gives 480 * 2 * 2 = 1920
// and stereo PCMA 80 * 2 = 160.
TEST(ModuleFileUtilityTest, WavWritingKeepsTheHeaderUpToDate) {
  struct Case {
    CodecInst codec;
    std::string header_tail;  // Channels, rate and bits of the fmt chunk.
    size_t bytes_per_block;
  } cases[] = {
      {{-1, "L16", 16000, 160, 1, 256000}, Le16(1) + Le16(1) + Le32(16000), 320},
      {{-1, "L16", 48000, 480, 2, 1536000}, Le16(1) + Le16(2) + Le32(48000), 1920},
      {{0, "PCMU", 8000, 80, 1, 64000}, Le16(7) + Le16(1) + Le32(8000), 80},
      {{8, "PCMA", 8000, 80, 2, 64000}, Le16(6) + Le16(2) + Le32(8000), 160},
  };
  for (const Case& c : cases) {
    ModuleFileUtility utility(0);
    MemoryOutStream out;
    ASSERT_EQ(0, utility.InitWavWriting(out, c.codec)) << c.codec.plname;
    std::vector<int8_t> block(c.bytes_per_block, 3);
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(static_cast<int32_t>(block.size()),
                utility.WriteWavData(out, block.data(), block.size()));
    }
    ASSERT_EQ(0, utility.UpdateWavHeader(out));
    const std::string& bytes = out.bytes();
    // The header takes 44 bytes: 12 for RIFF and WAVE, 24 for the fmt chunk and 8 for the data
    // chunk header. An unchanged total shows that UpdateWavHeader overwrites the header in place
    // and appends nothing.
    ASSERT_EQ(44 + 3 * c.bytes_per_block, bytes.size());
    // Offset 20 is the start of the fmt body: format tag, channels and rate, 2 + 2 + 4 bytes.
    // Offset 40 holds the size of the data chunk, which must match the three blocks written.
    EXPECT_EQ(c.header_tail, bytes.substr(20, 8)) << c.codec.plname;
    EXPECT_EQ(Le32(static_cast<uint32_t>(3 * c.bytes_per_block)), bytes.substr(40, 4));
  }
  ModuleFileUtility utility(0);
  MemoryOutStream out;
  CodecInst g722 = {9, "G722", 16000, 320, 1, 64000};
  EXPECT_EQ(-1, utility.InitWavWriting(out, g722));
  CodecInst l16_44k = {-1, "L16", 44100, 441, 1, 705600};
  // Writing is stricter than reading: a 44.1 kHz L16 file can be read but not written.
  EXPECT_EQ(-1, utility.InitWavWriting(out, l16_44k));
}

TEST(ModuleFileUtilityTest, PcmWritingCodecByRate) {
  struct Case {
    uint32_t freq;
    int32_t result;
    int packet_size;
  } cases[] = {{8000, 0, 160}, {16000, 0, 320}, {32000, 0, 320}, {48000, 0, 960}, {44100, -1, 0}};
  for (const Case& c : cases) {
    ModuleFileUtility utility(0);
    MemoryOutStream out;
    ASSERT_EQ(c.result, utility.InitPCMWriting(out, c.freq)) << c.freq;
    if (c.result != 0) continue;
    CodecInst codec;
    ASSERT_EQ(0, utility.codec_info(&codec));
    EXPECT_EQ(c.packet_size, codec.pacsize);
    EXPECT_EQ(static_cast<int>(c.freq), codec.plfreq);
  }
}

// Raw PCM has no header, so its duration follows from the file size and the format passed in:
// 320000 bytes at 32000 bytes per second are 10 s, and the same file taken as 8 kHz lasts 20 s.
// For WAV the rate comes from the header: 8000 samples at 16 kHz are 500 ms.
TEST(ModuleFileUtilityTest, FileDurations) {
  kiv_test::ScopedTempDir dir;
  const std::string pcm = dir.Write("speech.pcm", std::string(320000, '\0'));
  const std::string wav = dir.Write("tone.wav", PcmWav(16000, 1, std::vector<int16_t>(8000)));
  // The header gives 8 one-byte samples per second, less than one byte per millisecond, and no
  // data chunk follows it.
  const std::string bad = dir.Write("bad.wav", Wav(Chunk("fmt ", FmtBody(7, 1, 8, 8))));
  ModuleFileUtility utility(0);
  EXPECT_EQ(10000, utility.FileDurationMs(pcm.c_str(), kFileFormatPcm16kHzFile));
  EXPECT_EQ(20000, utility.FileDurationMs(pcm.c_str(), kFileFormatPcm8kHzFile));
  EXPECT_EQ(500, utility.FileDurationMs(wav.c_str(), kFileFormatWavFile));
  EXPECT_EQ(-1, utility.FileDurationMs(pcm.c_str(), kFileFormatPreencodedFile));
  EXPECT_EQ(-1, utility.FileDurationMs(pcm.c_str(), kFileFormatPcm32kHzFile));
  EXPECT_EQ(-1, utility.FileDurationMs(dir.File("missing").c_str(), kFileFormatPcm16kHzFile));
  EXPECT_EQ(-1, utility.FileDurationMs(bad.c_str(), kFileFormatWavFile));
}

TEST(ModuleFileUtilityTest, CompressedFilesAreRecognisedButRefused) {
  kiv_test::RecordedTrace trace;
  ModuleFileUtility utility(0);
  MemoryInStream in("#!AMR\nabc");
  EXPECT_EQ(-1, utility.InitCompressedReading(in));
  int8_t out[10];
  // The refused init leaves the utility in no reading state, which is what the trace message
  // reports.
  EXPECT_EQ(-1, utility.ReadCompressedData(in, out, sizeof(out)));
  EXPECT_TRUE(trace.Contains("not currently reading!"));
  MemoryOutStream sink;
  CodecInst codec = {0, "AMR", 8000, 160, 1, 12200};
  EXPECT_EQ(-1, utility.InitCompressedWriting(sink, codec));
  EXPECT_TRUE(trace.Contains("codecInst defines unsupported compression codec!"));
  CodecInst none;
  // Neither refused init may leave reading or writing switched on, or a codec would be reported
  // here.
  EXPECT_EQ(-1, utility.codec_info(&none));
}

// Headerless PCM reads as stereo in engine mode 17, unless the stream says
// its own layout; the layout holds across the rewind at the end.
TEST(ModuleFileUtilityTest, PcmReadsInTheStreamsLayoutElseStereoInEngineMode17) {
  class LaidOutStream : public MemoryInStream {
   public:
    LaidOutStream(std::string bytes, size_t channels)
        : MemoryInStream(std::move(bytes)), channels_(channels) {}
    size_t PcmChannels() const override { return channels_; }

   private:
    const size_t channels_;
  };
  struct Case {
    int engine_mode;
    size_t stream_channels;  // 0: the stream does not say
    size_t channels;
  };
  // A stream that states 1 or 2 channels wins over the engine mode, as in {17, 1, 1} and {1, 2,
  // 2}. A count of 0 or 3 is not used, and the mode decides: stereo in 17, mono in 1.
  const Case cases[] = {{17, 0, 2}, {17, 1, 1}, {1, 0, 1}, {1, 2, 2}, {17, 3, 2}};
  // The engine mode is global, so the value found here is kept and set again after the loop for
  // the tests that follow.
  const int previous = KivGlobalConfig::GetEngineMode();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.engine_mode << "/" << c.stream_channels);
    KivGlobalConfig::SetEngineMode(c.engine_mode);
    ModuleFileUtility utility(0);
    // A block and a half: the second read rewinds.
    LaidOutStream in(Samples(Ramp(240 * c.channels)), c.stream_channels);
    ASSERT_EQ(0, utility.InitPCMReading(in, 0, 0, 16000));
    CodecInst codec;
    utility.codec_info(&codec);
    EXPECT_EQ(c.channels, codec.channels);
    const int block = static_cast<int>(320 * c.channels);
    int8_t out[640];
    EXPECT_EQ(block, utility.ReadPCMData(in, out, sizeof(out)));
    // Only half a block is left, 160 bytes per channel. As this stream can rewind, a full block
    // comes back and not the remainder.
    EXPECT_EQ(block, utility.ReadPCMData(in, out, sizeof(out))) << "across the rewind";
    EXPECT_EQ(1, in.rewinds);
    // The codec is queried a second time because the rewind must not fall back to another channel
    // count.
    utility.codec_info(&codec);
    EXPECT_EQ(c.channels, codec.channels) << "after the rewind";
  }
  KivGlobalConfig::SetEngineMode(previous);
}

}  // namespace
}  // namespace webrtc
