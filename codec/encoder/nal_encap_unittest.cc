// NAL units: open and close around syntax writers, the prefix payload, the
// encapsulation's header bytes, emulation prevention and capacity rules, and
// x264 streams taken apart and re-encapsulated, which ffmpeg decodes alike.

#include "codec/encoder/nal_encap.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>

#include <string>
#include <vector>

#include "codec/decoder/x264_stream.h"
#include "codec/encoder/encoder_results.h"

namespace wels {
namespace {

// Runs one unit through WelsEncodeNal and returns its bytes, or an empty vector when the call
// fails, so a size check doubles as a success check. The buffer of 16 + 2n bytes stays above the
// capacity the encoder demands: with n payload bytes and at most 8 bytes of start code and header,
// that is at most 1.5 * (n + 8) = 1.5n + 12.
std::vector<uint8_t> Encode(int32_t type, uint8_t nri, std::vector<uint8_t> rbsp, const SLayerNalHeader* layer,
                            int32_t* result = nullptr) {
  SNalListEntry nal{rbsp.data(), static_cast<int32_t>(rbsp.size()), 0, nri, type, 0};
  std::vector<uint8_t> out(16 + rbsp.size() * 2);
  int32_t written = -1;
  const int32_t ret = WelsEncodeNal(&nal, layer, static_cast<int32_t>(out.size()), out.data(), &written);
  if (result != nullptr) *result = ret;
  if (ret != ENC_RETURN_SUCCESS) return {};
  out.resize(written);
  return out;
}

// Drops the four start code bytes and `header` header bytes. The unit must hold at least that
// many, or the iterator range would run backwards.
std::vector<uint8_t> Payload(const std::vector<uint8_t>& unit, size_t header) {
  return {unit.begin() + 4 + header, unit.end()};
}

// A 0x03 goes in wherever two zeros are followed by a byte of 0 to 3. In the last row the run of
// six zeros gets one after its second and one after its fourth zero; its last two end the payload
// with nothing after them, so no third is added.
TEST(WelsEncodeNal, EmulationPrevention) {
  struct Case {
    std::vector<uint8_t> rbsp, escaped;
  } cases[] = {
      {{0x00, 0x00, 0x01}, {0x00, 0x00, 0x03, 0x01}},
      {{0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x03, 0x00, 0x00}},  // the count restarts after the insert
      {{0x00, 0x00, 0x02, 0x00, 0x00, 0x03}, {0x00, 0x00, 0x03, 0x02, 0x00, 0x00, 0x03, 0x03}},
      {{0x00, 0x00, 0x04}, {0x00, 0x00, 0x04}},
      {{0x05, 0x00, 0x00}, {0x05, 0x00, 0x00}},  // zeros that end the payload
      {{0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x01, 0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> unit = Encode(1, 2, c.rbsp, nullptr);
    // Five bytes are the start code and the one header byte, the least that Payload can cut. An
    // empty vector from a failed call stops here.
    ASSERT_GE(unit.size(), 5u);
    EXPECT_EQ(Payload(unit, 1), c.escaped);
  }
}

// The first header byte is nal_ref_idc * 32 + type: 3 and 20 give 0x60 + 0x14 = 0x74. Types 14 and
// 20 carry three more. With the IDR flag, dependency 1 and temporal level 2 they are 0xC0
// (extension and IDR flags), 0x90 (a set top bit, then 001) and 0x47 (010, then the discardable
// bit clear).
TEST(WelsEncodeNal, HeaderBytes) {
  const SLayerNalHeader layer{true, 1, 2, false};
  EXPECT_EQ(Encode(20, 3, {0xAB}, &layer),
            (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x01, 0x74, 0xC0, 0x90, 0x47, 0xAB}));
  // The largest dependency and temporal values, 7 and 7, fill their three-bit fields, so a value
  // spilling into a neighbouring bit would show. Discardable changes the low half of the last byte
  // from 7 to F.
  const SLayerNalHeader discardable{false, 7, 7, true};
  EXPECT_EQ(Encode(14, 0, {}, &discardable),
            (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x01, 0x0E, 0x80, 0xF0, 0xEF}));
  // Other types have the one header byte and never read the layer values.
  EXPECT_EQ(Encode(7, 3, {0x42}, nullptr), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x01, 0x67, 0x42}));
  EXPECT_EQ(Encode(5, 3, {0x88}, &layer), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x01, 0x65, 0x88}));
}

// The capacity asked for is the unescaped unit size plus half of it, whether or not the payload
// needs escaping: these 0x11 bytes need none. A refused call must leave both the output and
// `written` as they were, which the 0xEE fill and the -1 make visible.
TEST(WelsEncodeNal, CapacityAndSizeRules) {
  std::vector<uint8_t> rbsp(20, 0x11);
  SNalListEntry nal{rbsp.data(), 20, 0, 3, 1, 0};
  std::vector<uint8_t> out(64, 0xEE);
  int32_t written = -1;
  // Start code and header take 5 bytes and the payload 20, so s is 25 and the limit 25 + 12 = 37.
  // A capacity of 36 is refused and 37 accepted.
  const int32_t s = 5 + 20;
  EXPECT_EQ(WelsEncodeNal(&nal, nullptr, s + s / 2 - 1, out.data(), &written), ENC_RETURN_MEMALLOCERR);
  EXPECT_EQ(written, -1);
  EXPECT_EQ(out[0], 0xEE);
  EXPECT_EQ(WelsEncodeNal(&nal, nullptr, s + s / 2, out.data(), &written), ENC_RETURN_SUCCESS);
  EXPECT_EQ(written, s);

  const SLayerNalHeader layer{false, 0, 0, false};
  // The sizes -5 and -8 make the whole unit exactly zero bytes long, with a 5-byte front for type
  // 1 and an 8-byte front for type 20. The size -1000 makes it negative.
  for (int32_t bytes : {-5, -8, -1000}) {
    SNalListEntry bad{rbsp.data(), bytes, 0, 3, bytes == -5 ? 1 : 20, 0};
    written = -1;
    // Filled afresh for each size, because the successful call above and any faulty earlier round
    // would leave other bytes in out[0].
    out.assign(64, 0xEE);
    EXPECT_EQ(WelsEncodeNal(&bad, &layer, 64, out.data(), &written), ENC_RETURN_UNEXPECTED) << bytes;
    EXPECT_EQ(written, -1);
    EXPECT_EQ(out[0], 0xEE);
  }
  // An extension type without its layer values is refused, not read through null.
  SNalListEntry ext{rbsp.data(), 1, 0, 3, 20, 0};
  EXPECT_EQ(WelsEncodeNal(&ext, nullptr, 64, out.data(), &written), ENC_RETURN_UNEXPECTED);
}

// Points an encoder output at buffers the fixture owns, so the tests can look at the raw RBSP
// bytes and the entries directly. Entries and lengths are not initialised: a test may read only
// those it has opened and closed.
class NalListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The zero fill lets a test prove that bytes beyond the writer's limit were not touched.
    raw_.assign(256, 0);
    out_ = SWelsEncoderOutput{};
    out_.pBsBuffer = raw_.data();
    out_.iBsBufferSize = static_cast<int32_t>(raw_.size());
    // The writer starts at the same address as pBsBuffer, which is what makes an entry's payload
    // offset and its pointer into raw_ agree.
    InitBits(&out_.sBsWriter, raw_.data(), out_.iBsBufferSize);
    out_.sNalList = list_;
    out_.pNalLen = len_;
    // Must match the lengths of list_ and len_, since it is the bound that keeps WelsLoadNal
    // inside them.
    out_.iNalCapacity = 3;
  }
  std::vector<uint8_t> raw_;
  SNalListEntry list_[3];
  int32_t len_[3];
  SWelsEncoderOutput out_;
};

// Three units share one writer without a reset, so each entry has to begin where the one before it
// ended: offsets 0, 4 and 5.
TEST_F(NalListTest, EntriesDelimitTheRbspsBetweenOpenAndClose) {
  ASSERT_EQ(WelsLoadNal(&out_, 7, 3), ENC_RETURN_SUCCESS);
  // 24 bits are three bytes, and the stop bit with its padding makes a fourth, hence the payload
  // size of 4 expected below.
  BsWriteBits(&out_.sBsWriter, 24, 0x640028);
  BsRbspTrailingBits(&out_.sBsWriter);
  ASSERT_EQ(WelsUnloadNal(&out_), ENC_RETURN_SUCCESS);
  ASSERT_EQ(WelsLoadNal(&out_, 14, 2), ENC_RETURN_SUCCESS);
  WelsWritePrefixNalPayload(&out_.sBsWriter, 2);
  ASSERT_EQ(WelsUnloadNal(&out_), ENC_RETURN_SUCCESS);
  ASSERT_EQ(WelsLoadNal(&out_, 14, 0), ENC_RETURN_SUCCESS);
  // With a nal_ref_idc of 0 the prefix payload is empty, so not even trailing bits are written and
  // the entry closes with 0 bytes.
  WelsWritePrefixNalPayload(&out_.sBsWriter, 0);
  ASSERT_EQ(WelsUnloadNal(&out_), ENC_RETURN_SUCCESS);

  EXPECT_EQ(out_.iNalIndex, 3);
  EXPECT_EQ(list_[0].iPayloadOffset, 0);
  EXPECT_EQ(list_[0].iPayloadBytes, 4);
  EXPECT_EQ(list_[0].eNalType, 7);
  EXPECT_EQ(list_[0].uiNalRefIdc, 3);
  EXPECT_EQ(list_[0].uiPriority, 0);
  EXPECT_EQ(list_[1].pPayload, raw_.data() + 4);
  EXPECT_EQ(list_[1].iPayloadBytes, 1);
  // The bits are 0, 0, the stop bit 1 and five zeros of padding: 0010 0000, or 0x20.
  EXPECT_EQ(raw_[4], 0x20);  // two zero flags and the trailing bits
  EXPECT_EQ(list_[2].iPayloadOffset, 5);
  EXPECT_EQ(list_[2].iPayloadBytes, 0);

  const SLayerNalHeader layer{false, 0, 0, false};
  std::vector<uint8_t> frame(64);
  int32_t written = 0;
  // An entry of zero bytes is valid input, unlike a negative size. The result is the start code of
  // 4 bytes and the header of 4.
  ASSERT_EQ(WelsEncodeNal(&list_[2], &layer, 64, frame.data(), &written), ENC_RETURN_SUCCESS);
  EXPECT_EQ(written, 8);  // a prefix unit with no payload

  // Every entry in use: nothing opened.
  EXPECT_EQ(WelsLoadNal(&out_, 1, 2), ENC_RETURN_MEMOVERFLOWFOUND);
  EXPECT_EQ(out_.iNalIndex, 3);
}

TEST_F(NalListTest, AnOverflowOfTheWriterIsReportedAtTheClose) {
  // The writer is told of 8 bytes although 256 are there, so a write past its limit lands in
  // memory the test can inspect.
  InitBits(&out_.sBsWriter, raw_.data(), 8);
  ASSERT_EQ(WelsLoadNal(&out_, 1, 2), ENC_RETURN_SUCCESS);
  // 12345 is coded as 12346, a 14-bit number behind 13 zeros, so each call asks for 27 bits. A
  // hundred of them are 2700 bits against room for 64.
  for (int i = 0; i < 100; ++i) BsWriteUE(&out_.sBsWriter, 12345);
  BsRbspTrailingBits(&out_.sBsWriter);
  EXPECT_EQ(WelsUnloadNal(&out_), ENC_RETURN_MEMOVERFLOWFOUND);
  // The entry is closed and counted even though the close reports the overflow, and its size stays
  // within the writer's limit.
  EXPECT_EQ(out_.iNalIndex, 1);
  EXPECT_LE(list_[0].iPayloadBytes, 8);
  EXPECT_TRUE(std::all_of(raw_.begin() + 8, raw_.end(), [](uint8_t b) { return b == 0; }));
}

// The slice record has its own writer and entry list with room for two units, here a prefix and
// its slice. The second payload begins one byte in, right after the prefix payload, and a third
// unit is refused.
TEST(SliceBsNal, TwoEntriesInTheSlicesOwnRecord) {
  std::vector<uint8_t> raw(64, 0);
  SWelsSliceBs bs{};
  bs.pBsRawNal = raw.data();
  InitBits(&bs.sBsWrite, raw.data(), 64);
  ASSERT_EQ(WelsLoadNalForSliceBs(&bs, 14, 3), ENC_RETURN_SUCCESS);
  WelsWritePrefixNalPayload(&bs.sBsWrite, 3);
  ASSERT_EQ(WelsUnloadNalForSliceBs(&bs), ENC_RETURN_SUCCESS);
  ASSERT_EQ(WelsLoadNalForSliceBs(&bs, 5, 3), ENC_RETURN_SUCCESS);
  BsWriteBits(&bs.sBsWrite, 16, 0x8880);
  BsFlush(&bs.sBsWrite);
  ASSERT_EQ(WelsUnloadNalForSliceBs(&bs), ENC_RETURN_SUCCESS);
  EXPECT_EQ(bs.iNalIndex, 2);
  EXPECT_EQ(bs.sNalList[0].iPayloadBytes, 1);
  EXPECT_EQ(bs.sNalList[1].pPayload, raw.data() + 1);
  EXPECT_EQ(bs.sNalList[1].iPayloadBytes, 2);
  EXPECT_EQ(WelsLoadNalForSliceBs(&bs, 1, 3), ENC_RETURN_MEMOVERFLOWFOUND);
}

// The escaped units of an Annex B stream (start codes of either length
// dropped), split where the stream has them.
std::vector<std::vector<uint8_t>> EscapedUnits(const std::vector<uint8_t>& stream) {
  // FindNalStart is used as returning the first byte after a start code, or null when there is no
  // further one. Each unit therefore ends three bytes before the next result, or at the end of the
  // stream.
  std::vector<std::vector<uint8_t>> units;
  int32_t offset = 0;
  const uint8_t* end = stream.data() + stream.size();
  const uint8_t* p = wels::FindNalStart(stream.data(), static_cast<int32_t>(stream.size()), &offset);
  while (p != nullptr) {
    const uint8_t* next = wels::FindNalStart(p, static_cast<int32_t>(end - p), &offset);
    // Going back 3 removes 00 00 01. The loop below then removes the additional zero of a
    // four-byte start code and any zero padding, so units compare equal whichever start code
    // length preceded them.
    const uint8_t* stop = next != nullptr ? next - 3 : end;
    while (stop > p && stop[-1] == 0) --stop;
    units.emplace_back(p, stop);
    p = next;
  }
  return units;
}

// Decodes the stream with ffmpeg and returns the text of per-frame checksums, or an empty string
// when no temporary file can be made. mkstemp writes the real name into `path`, so the array must
// be writable and is the name used afterwards.
std::string FrameMd5(const std::vector<uint8_t>& stream) {
  char path[] = "/tmp/nal_encap_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "";
  FILE* f = fdopen(fd, "wb");
  fwrite(stream.data(), 1, stream.size(), f);
  // Flushes the data and closes the descriptor too. It has to come before ffmpeg opens the file by
  // name.
  fclose(f);
  const std::string md5 = wels_test::Run(std::string("ffmpeg -loglevel error -f h264 -i ") + path + " -f framemd5 -");
  unlink(path);
  return md5;
}

// Looks for 00 00 03 followed by a byte of at most 3. Writing the bound as i + 3 < size keeps
// streams shorter than four bytes from wrapping the unsigned subtraction.
bool HasEmulationPrevention(const std::vector<uint8_t>& stream) {
  for (size_t i = 0; i + 3 < stream.size(); ++i) {
    if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 3 && stream[i + 3] <= 3) return true;
  }
  return false;
}

TEST(WelsEncodeNal, X264StreamsReEncapsulatedDecodeAlike) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  // The first run is CAVLC without B-frames and with an IDR picture at least every four frames.
  // The second has three slices a picture, B-frames and access unit delimiters, so more unit types
  // and nal_ref_idc values pass through.
  const char* options[] = {
      "--qp 0 --keyint 4 --bframes 0 --no-cabac",
      "--crf 20 --slices 3 --bframes 2 --aud",
  };
  for (const char* option : options) {
    wels_test::X264Stream x264(option, "352x288", 6);
    ASSERT_TRUE(x264.ok()) << option;
    const std::vector<wels_test::Nal> nals = wels_test::SplitNals(x264.bytes());
    ASSERT_FALSE(nals.empty());

    // Each unit unescaped and encapsulated again; then the same with a prefix
    // unit of the slice's nal_ref_idc before every slice.
    std::vector<uint8_t> plain, prefixed;
    const SLayerNalHeader layer{false, 0, 0, false};
    for (const wels_test::Nal& nal : nals) {
      // The top bit of a header byte is zero, so the shift leaves just the two bits of
      // nal_ref_idc: 0x65 >> 5 is 3.
      const uint8_t nri = static_cast<uint8_t>(nal.header >> 5);
      if (nal.type == 1 || nal.type == 5) {
        std::vector<uint8_t> raw(8);
        SBsWriter bs;
        InitBits(&bs, raw.data(), 8);
        WelsWritePrefixNalPayload(&bs, nri);
        // Cut to what was written, one byte for a reference slice and none for nal_ref_idc 0. With
        // the 8 bytes in front that gives the 9 or 8 checked below.
        raw.resize(BsGetBytesWritten(&bs));
        const std::vector<uint8_t> prefix = Encode(14, nri, raw, &layer);
        ASSERT_EQ(prefix.size(), nri == 0 ? 8u : 9u);
        prefixed.insert(prefixed.end(), prefix.begin(), prefix.end());
      }
      const std::vector<uint8_t> unit = Encode(nal.type, nri, nal.rbsp, nullptr);
      ASSERT_FALSE(unit.empty());
      plain.insert(plain.end(), unit.begin(), unit.end());
      prefixed.insert(prefixed.end(), unit.begin(), unit.end());
    }
    // Units are compared instead of whole streams because start codes may be three or four bytes
    // long in the source, while WelsEncodeNal writes four.
    EXPECT_EQ(EscapedUnits(plain), EscapedUnits(x264.bytes())) << option;
    EXPECT_TRUE(HasEmulationPrevention(plain)) << option << ": the stream does not exercise the escaping";

    const std::string reference = FrameMd5(x264.bytes());
    // A frame line of framemd5 has comma-separated fields. Without this check, failed decodes
    // returning the same empty text would compare as equal.
    ASSERT_NE(reference.find(", "), std::string::npos) << reference;
    EXPECT_EQ(FrameMd5(plain), reference) << option;
    EXPECT_EQ(FrameMd5(prefixed), reference) << option;
  }
}

}  // namespace
}  // namespace wels
