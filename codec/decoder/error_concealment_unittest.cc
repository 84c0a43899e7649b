/*
 * Checks how a damaged picture is filled in, at two levels. Concealment builds a small picture
 * pair by hand, and the ErrorConcealment tests run ConcealPicture or AverageReferenceMotion on its
 * context and compare samples, counts and flags. The SlicesRemoved fixture cuts slices out of an
 * x264 stream and sends the rest through CWelsDecoder with a scripted slice stage; the last test
 * leaves the slices to the decoder's own macroblock decoding. Stream outputs are matched to inputs
 * by time stamp, because a damaged picture comes out when a later unit arrives.
 */
#include "codec/decoder/error_concealment.h"

#include <string.h>

#include <algorithm>

#include <map>
#include <string>
#include <vector>

#include "codec/decoder/annexb_units.h"
#include "codec/decoder/decoder_context.h"
#include "codec/decoder/decoder_memory.h"
#include "codec/decoder/test_decoder.h"
#include "codec/decoder/test_slice_stage.h"
#include "codec/decoder/wels_decoder.h"
#include "codec/decoder/x264_stream.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

// Macroblocks are numbered row by row, so index 5 is column 1 of row 1 and index 11 is the bottom
// right corner.
constexpr int kMbW = 4, kMbH = 3;

// One step right adds 1 and one step down adds 3, so a block copied from a displaced position
// differs from the co-located one. Inside the picture the largest value is 63 + 3 * 47 = 204 in
// luma, so nothing wraps at 8 bits.
uint8_t PrevSample(int plane, int x, int y) { return static_cast<uint8_t>(plane * 50 + x + 3 * y); }
// A flat 7 can be mistaken neither for grey, 128, nor for a block of the pattern, whose
// neighbouring samples differ.
constexpr uint8_t kDecoded = 7;

// A 64x48 picture pair in a decoder context: the previous picture holds a
// pattern, the current one kDecoded everywhere, and the listed macroblocks
// of the current one count as not decoded.
class Concealment {
 public:
  explicit Concealment(int method, bool idr = false, std::vector<int> missing = {5, 6, 11})
      : dec_(wels_test::OpenedDecoder::DefaultParam(method)), missing_(std::move(missing)) {
    SDecoderContext* c = ctx();
    sps_.iMbWidth = kMbW;
    sps_.iMbHeight = kMbH;
    sps_.uiChromaFormatIdc = 1;
    c->pSps = &sps_;
    bool realloc = false;
    // Both set-up calls come before the layer, the picture buffer and the macroblock arrays are
    // taken from the context below.
    EXPECT_EQ(0, WelsRequestMem(c, kMbW, kMbH, &realloc));
    EXPECT_EQ(0, InitialDqLayersContext(c, kMbW * 16, kMbH * 16));
    c->pCurDqLayer = c->pDqLayer;
    // NAL unit type 5 is a slice of an IDR picture and 1 a slice of any other picture.
    c->pCurDqLayer->sLayerInfo.sNalUnitHeader.eNalUnitType = idr ? 5 : 1;
    // Source and destination are two pictures of one pool, so a copy between them does not overlap
    // unless a test points both at the same one.
    prev_ = c->pPicBuf[0]->ppPic[0];
    cur_ = c->pPicBuf[0]->ppPic[1];
    for (int plane = 0; plane < 3; ++plane) {
      const int size = plane == 0 ? 16 : 8;
      for (int y = 0; y < kMbH * size; ++y) {
        for (int x = 0; x < kMbW * size; ++x) {
          // Rows are addressed through the picture's own stride, which may be wider than the 64 or
          // 32 samples filled here.
          prev_->pPlane[plane][y * prev_->iStride[plane] + x] = PrevSample(plane, x, y);
          cur_->pPlane[plane][y * cur_->iStride[plane] + x] = kDecoded;
        }
      }
    }
    // With every macroblock intra there are no vectors to average; tests that need motion
    // overwrite the type through SetInterMb.
    for (int mb = 0; mb < kMbW * kMbH; ++mb) {
      c->sMb.pMbCorrectlyDecodedFlag[mb] = true;
      c->sMb.pMbType[mb] = MB_TYPE_INTRA16x16;
    }
    for (int mb : missing_) c->sMb.pMbCorrectlyDecodedFlag[mb] = false;
    // Starts as true so that a test can tell whether concealment cleared it.
    cur_->bComplete = true;
    c->pDec = cur_;
    // The concealment source. Tests replace it with null for a first picture, or with the current
    // picture to provoke an overlap.
    c->pLastDecodedPicture = prev_;
  }

  SDecoderContext* ctx() { return dec_.ctx(); }
  wels_test::CapturedTrace& trace() { return dec_.trace(); }
  Picture* prev() { return prev_; }
  Picture* cur() { return cur_; }
  SSps* sps() { return &sps_; }
  bool Missing(int mb) const {
    for (int m : missing_) {
      if (m == mb) return true;
    }
    return false;
  }

  // What macroblock mb of the current picture holds, each sample against
  // `expected` (plane, x, y of the picture).
  template <typename F>
  bool MbEquals(int mb, F expected) {
    // Macroblock 6 gives column 2, row 1: luma x 32 to 47 and y 16 to 31, chroma x 16 to 23 and y
    // 8 to 15.
    const int mb_x = mb % kMbW, mb_y = mb / kMbW;
    for (int plane = 0; plane < 3; ++plane) {
      const int size = plane == 0 ? 16 : 8;
      for (int y = mb_y * size; y < (mb_y + 1) * size; ++y) {
        for (int x = mb_x * size; x < (mb_x + 1) * size; ++x) {
          if (cur_->pPlane[plane][y * cur_->iStride[plane] + x] != expected(plane, x, y)) return false;
        }
      }
    }
    return true;
  }
  // Grey is 128 in luma and in both chroma planes, so one constant serves for all three.
  bool MbIsGrey(int mb) {
    return MbEquals(mb, [](int, int, int) { return 128; });
  }
  bool MbIsDecoded(int mb) {
    return MbEquals(mb, [](int, int, int) { return kDecoded; });
  }
  // The displacement is in luma samples and is halved for chroma, so it should be even: (8, 4)
  // becomes (4, 2). PrevSample does not clamp, so the displaced block has to lie inside the
  // picture for the comparison to mean anything.
  bool MbIsCopy(int mb, int dx = 0, int dy = 0) {
    return MbEquals(mb, [&](int plane, int x, int y) {
      return plane == 0 ? PrevSample(0, x + dx, y + dy) : PrevSample(plane, x + dx / 2, y + dy / 2);
    });
  }

 private:
  wels_test::OpenedDecoder dec_;
  SSps sps_ = {};
  std::vector<int> missing_;
  Picture* prev_ = nullptr;
  Picture* cur_ = nullptr;
};

enum class Source { kGrey, kCopy };

TEST(ErrorConcealment, MethodsFillFromThePreviousPictureOrGrey) {
  // The frame methods replace the whole picture, the slice methods just the missing macroblocks;
  // whole_picture selects which count and which untouched blocks are expected.
  struct Case {
    int method;
    bool idr;
    bool with_prev;
    bool whole_picture;
    Source fill;
  } cases[] = {
      {ERROR_CON_FRAME_COPY, false, true, true, Source::kCopy},
      {ERROR_CON_FRAME_COPY, true, true, true, Source::kGrey},  // a lost IDR is grey
      {ERROR_CON_FRAME_COPY_CROSS_IDR, true, true, true, Source::kCopy},
      {ERROR_CON_FRAME_COPY_CROSS_IDR, false, false, true, Source::kGrey},  // the first picture
      {ERROR_CON_SLICE_COPY, false, true, false, Source::kCopy},
      {ERROR_CON_SLICE_COPY, true, true, false, Source::kGrey},  // not across an IDR
      {ERROR_CON_SLICE_COPY, false, false, false, Source::kGrey},
      {ERROR_CON_SLICE_COPY_CROSS_IDR, true, true, false, Source::kCopy},
      {ERROR_CON_SLICE_COPY_CROSS_IDR_FREEZE_RES_CHANGE, true, true, false, Source::kCopy},
      // An intra picture has no motion to follow: co-located copies.
      {ERROR_CON_SLICE_MV_COPY_CROSS_IDR, false, true, false, Source::kCopy},
      {ERROR_CON_SLICE_MV_COPY_CROSS_IDR, true, true, false, Source::kCopy},
      {ERROR_CON_SLICE_MV_COPY_CROSS_IDR_FREEZE_RES_CHANGE, false, false, false, Source::kGrey},
  };
  for (const Case& c : cases) {
    Concealment t(c.method, c.idr);
    // The constructor sets a previous picture, so its absence has to be arranged before
    // ConcealPicture runs.
    if (!c.with_prev) t.ctx()->pLastDecodedPicture = nullptr;
    ConcealPicture(t.ctx());
    const std::string name = "method " + std::to_string(c.method) + (c.idr ? " IDR" : "") +
                             (c.with_prev ? "" : " without previous picture");
    EXPECT_EQ(DecodeStatusDataConcealed, t.ctx()->iErrorCode) << name;
    EXPECT_FALSE(t.cur()->bComplete) << name;
    // A frame copy counts all 12 macroblocks, the decoded ones included. The 3 is the length of
    // the constructor's default missing list and has to change with it.
    EXPECT_EQ(c.whole_picture ? kMbW * kMbH : 3, t.cur()->iMbEcedNum) << name;
    for (int mb = 0; mb < kMbW * kMbH; ++mb) {
      // Decoded samples must survive a slice method. Under a frame method this branch is skipped,
      // so even correctly decoded macroblocks have to show the fill.
      if (!c.whole_picture && !t.Missing(mb)) {
        EXPECT_TRUE(t.MbIsDecoded(mb)) << name << " mb " << mb;
      } else if (c.fill == Source::kGrey) {
        EXPECT_TRUE(t.MbIsGrey(mb)) << name << " mb " << mb;
      } else {
        EXPECT_TRUE(t.MbIsCopy(mb)) << name << " mb " << mb;
      }
    }
  }
}

// With concealment off the error code is the bitstream error instead of the concealed one, while
// the samples and bComplete stay as they were, the missing macroblocks included.
TEST(ErrorConcealment, MethodZeroOnlyFlagsTheError) {
  Concealment t(ERROR_CON_DISABLE);
  ConcealPicture(t.ctx());
  EXPECT_EQ(DecodeStatusBitstreamError, t.ctx()->iErrorCode);
  EXPECT_TRUE(t.cur()->bComplete);
  for (int mb = 0; mb < kMbW * kMbH; ++mb) EXPECT_TRUE(t.MbIsDecoded(mb)) << mb;
}

// The current picture is flat, so its samples cannot tell a skipped copy from a copy onto itself;
// the trace text proves which branch ran. The samples do rule out a grey fill, and the status
// still reports concealment.
TEST(ErrorConcealment, APreviousPictureThatIsTheCurrentOneOnlyWarns) {
  const struct {
    int method;
    const char* text;
  } cases[] = {
      {ERROR_CON_FRAME_COPY, "Warning:DoErrorConFrameCopy()::EC memcpy overlap."},
      {ERROR_CON_SLICE_COPY, "Warning:DoErrorConSliceCopy()::EC memcpy overlap."},
      {ERROR_CON_SLICE_MV_COPY_CROSS_IDR, "Warning:DoErrorConSliceMVCopy()::EC memcpy overlap."},
  };
  for (const auto& c : cases) {
    Concealment t(c.method);
    t.ctx()->pLastDecodedPicture = t.cur();
    ConcealPicture(t.ctx());
    EXPECT_TRUE(t.trace().Has(c.text)) << c.method;
    EXPECT_EQ(DecodeStatusDataConcealed, t.ctx()->iErrorCode) << c.method;
    for (int mb = 0; mb < kMbW * kMbH; ++mb) EXPECT_TRUE(t.MbIsDecoded(mb)) << c.method << " mb " << mb;
  }
}

// One correctly decoded inter macroblock: type, sub-types, and per 4x4 block
// the list-0 reference and vector.
void SetInterMb(SDecoderContext* ctx, int mb, uint16_t type, std::vector<uint32_t> sub, int8_t ref, int16_t mvx,
                int16_t mvy) {
  ctx->sMb.pMbType[mb] = type;
  // An empty list gives every quarter the value 1, an undivided 8x8 in the averaging test below.
  for (int q = 0; q < 4; ++q) ctx->sMb.pSubMbType[mb][q] = sub.empty() ? 1 : sub[q];
  for (int b = 0; b < 16; ++b) {
    ctx->sMb.pRefIndex[0][mb][b] = ref;
    // A mean then reveals which blocks were read: a 16x16 macroblock with base 100 contributes 100
    // if block 0 alone counts, but would average 107.5 if all sixteen did.
    ctx->sMb.pMv[0][mb][b][0] = static_cast<int16_t>(mvx + b);  // each block its own vector
    ctx->sMb.pMv[0][mb][b][1] = mvy;
  }
}

// Macroblocks 0 to 4 carry motion and are decoded, 5 is on the missing list, and 7 to 10 stay
// intra and add nothing. Each partition must enter the mean once, whatever its size, with a
// separate mean for each reference index.
TEST(ErrorConcealment, AverageMotionCountsTheVectorsOfEachPartition) {
  Concealment t(ERROR_CON_SLICE_MV_COPY_CROSS_IDR);
  SDecoderContext* ctx = t.ctx();
  // These pictures hold no samples; just their addresses are compared at the end.
  Picture ref0 = {}, ref1 = {};
  ctx->pRefList[0][0] = &ref0;
  ctx->pRefList[0][1] = &ref1;
  SetInterMb(ctx, 0, MB_TYPE_16x16, {}, 0, 100, -8);  // block 0: 100
  SetInterMb(ctx, 1, MB_TYPE_SKIP, {}, 0, 0, -8);     // block 0: 0
  SetInterMb(ctx, 2, MB_TYPE_16x8, {}, 1, -20, 4);    // blocks 0, 8: -20, -12
  SetInterMb(ctx, 3, MB_TYPE_8x16, {}, 1, -20, 4);    // blocks 0, 2: -20, -18
  // Quarters at blocks 0, 2, 8, 10: 8x8 {0}, 8x4 {2, 6}, 4x8 {8, 9}, 4x4 {10, 11, 14, 15}.
  SetInterMb(ctx, 4, MB_TYPE_8x8, {1, 2, 4, 8}, 0, 0, 0);
  // Were it counted, the index 0 mean would jump from 175 / 11 = 15 to 5175 / 12 = 431.
  SetInterMb(ctx, 5, MB_TYPE_16x16, {}, 0, 5000, 5000);  // not decoded: left out
  AverageReferenceMotion(ctx);
  // Index 0: 100, 0 and the nine 8x8 vectors 0+2+6+8+9+10+11+14+15 = 75 over 11.
  EXPECT_EQ((100 + 0 + 75) / 11, ctx->iConcealMv[0][0]);
  // Two vectors of -8 and nine of 0 give -1.45, which C++ division turns into -1; rounding down
  // would give -2.
  EXPECT_EQ(-16 / 11, ctx->iConcealMv[0][1]);  // toward zero
  // The sum is -70 over four vectors, two from the 16x8 and two from the 8x16 macroblock: -17.5,
  // cut to -17.
  EXPECT_EQ((-20 - 12 - 20 - 18) / 4, ctx->iConcealMv[1][0]);
  EXPECT_EQ(4, ctx->iConcealMv[1][1]);
  EXPECT_EQ(&ref0, ctx->pConcealRef[0]);
  EXPECT_EQ(&ref1, ctx->pConcealRef[1]);
  // No macroblock used reference index 2, so it gets no picture.
  EXPECT_EQ(nullptr, ctx->pConcealRef[2]);
}

TEST(ErrorConcealment, MotionCopyFollowsTheMeanVectorInsideThePicture) {
  // Vectors are in quarter samples, so (32, 16) is (8, 4) samples. With the current POC at 8,
  // previous 6 and reference 4, the scale is (8 - 6) / (8 - 4), which halves it to (4, 2). A
  // reference POC of 8 makes the divisor 0 and the expected displacement zero. Block 5 starts at x
  // 16, so -16 is as far left as it can go; -67 quarters, 16.75 samples, also ends there.
  struct Case {
    const char* name;
    int16_t mvx, mvy;     // the decoded macroblocks' vector
    int prev_poc, ref_poc;  // the current picture has POC 8
    int crop_right;       // frame_crop_right_offset
    int missing;
    int dx, dy;  // expected displacement in samples
  } cases[] = {
      {"mean vector", 32, 16, 4, 4, 0, 5, 8, 4},
      {"scaled by POC distance", 32, 16, 6, 4, 0, 5, 4, 2},
      {"denominator 0", 32, 16, 6, 8, 0, 5, 0, 0},
      {"far left clamps to the edge", -1000, 0, 4, 4, 0, 5, -16, 0},
      {"far right clamps to the crop", 1000, 0, 4, 4, 4, 6, 8, 0},
      {"quarter sample near the edge snaps down", -67, 0, 4, 4, 0, 5, -16, 0},
  };
  for (const Case& c : cases) {
    // Macroblock 5 is (1, 1), 6 is (2, 1) of the 4x3 picture.
    Concealment t(ERROR_CON_SLICE_MV_COPY_CROSS_IDR, false, {c.missing});
    SDecoderContext* ctx = t.ctx();
    // A copy of the previous picture that can carry another POC. When both POCs agree, the list
    // holds the previous picture itself, so the vectors apply without scaling.
    Picture ref = *t.prev();
    ref.iPoc = c.ref_poc;
    ctx->pRefList[0][0] = c.prev_poc == c.ref_poc ? t.prev() : &ref;
    t.prev()->iPoc = c.prev_poc;
    t.cur()->iPoc = 8;
    for (int mb = 0; mb < kMbW * kMbH; ++mb) {
      // The missing macroblock keeps its intra type, so its vector has to come from the others.
      if (mb != c.missing) SetInterMb(ctx, mb, MB_TYPE_16x16, {}, 0, c.mvx, c.mvy);
      // Removes the block number that SetInterMb added, leaving the case's x component in all
      // sixteen blocks; the mean of eleven equal vectors is that vector.
      for (int b = 0; b < 16; ++b) ctx->sMb.pMv[0][mb][b][0] = c.mvx;
    }
    if (c.crop_right != 0) {
      // In 4:2:0 the horizontal crop unit is two luma samples, so 4 cuts 8 samples and the visible
      // width is 56. Block 6 starts at x 32 and may move to 56 - 16 = 40, a displacement of 8.
      t.sps()->bFrameCroppingFlag = 1;
      t.sps()->iFrameCropRightOffset = c.crop_right;
    }
    ConcealPicture(ctx);
    EXPECT_EQ(1, t.cur()->iMbEcedNum) << c.name;
    EXPECT_TRUE(t.MbIsCopy(c.missing, c.dx, c.dy)) << c.name;
  }
}


// first_mb_in_slice of a slice NAL unit with its start code.
int32_t FirstMb(const std::vector<uint8_t>& chunk) {
  // Steps over the one-byte NAL header to the slice header, whose first field this is. The payload
  // is read without removing emulation prevention bytes: an index up to 98 takes at most 13 bits,
  // and such a byte can come no earlier than after two zero bytes.
  const int offset = static_cast<int>(ChunkHeaderOffset(chunk)) + 1;
  SBitStringAux bs;
  uint32_t first = 0;
  // The reader is given its length in bits. A failure of either call gives -1, which no real slice
  // start can equal.
  if (DecInitBits(&bs, chunk.data() + offset, static_cast<int32_t>(chunk.size() - offset) * 8) != 0 ||
      BsGetUe(&bs, &first) != 0) {
    return -1;
  }
  return static_cast<int32_t>(first);
}

// removed is the number of true entries in removed_mb and is counted along with them.
struct StreamPicture {
  std::vector<uint8_t> au;  // with the chosen slices removed
  std::vector<bool> removed_mb;
  int removed = 0;
  bool idr = false;
};

// luma stays empty until the picture is shown, so shown must be tested before luma is indexed. The
// rows are packed, width samples each, without stride.
struct Output {
  int32_t state = 0;
  bool shown = false;
  std::vector<uint8_t> luma;
};

// Every access unit through DecodeFrameNoDelay, each output's luma kept
// under its input index (its time stamp); outputs of another size fail.
std::vector<Output> DecodeLuma(CWelsDecoder* decoder, const std::vector<std::vector<uint8_t>>& units, int width,
                               int height) {
  std::vector<Output> outputs(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    unsigned char* planes[3] = {};
    SWelsDecBufferInfo info = {};
    // A picture can come out on a later call than its own input, so the index travels as the time
    // stamp and selects the slot on output.
    info.uiInBsTimeStamp = i;
    const int32_t state =
        decoder->DecodeFrameNoDelay(units[i].data(), static_cast<int>(units[i].size()), planes, &info);
    // Units that give no picture leave their slot at its defaults, with shown false.
    if (info.iBufferStatus != 1) continue;
    EXPECT_EQ(width, info.iWidth);
    EXPECT_EQ(height, info.iHeight);
    Output& out = outputs.at(info.uiOutYuvTimeStamp);
    out.shown = true;
    // This is the status of the call that delivered the picture, which may have been given a later
    // access unit.
    out.state = state;
    for (int y = 0; y < height; ++y) {
      // Copying row by row drops the padding between the width and the stride.
      const unsigned char* row = planes[0] + y * info.iStride[0];
      out.luma.insert(out.luma.end(), row, row + width);
    }
  }
  return outputs;
}

// x264 pictures of four slices each, IDR every third; picture 1 loses slice
// 1, the IDR picture 3 everything but its first slice, picture 4 slices 0
// and 2.
class SlicesRemoved : public ::testing::Test {
 protected:
  // 176x144 is 11 by 9 macroblocks, hence 99.
  static constexpr int kWidth = 176, kHeight = 144, kMbs = 99;

  void SetUp() override {
    if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
    // Without B-frames the decoding order is the display order, and the fixed key interval without
    // scene cuts puts the IDR pictures at 0 and 3, as the removal table expects.
    wels_test::X264Stream stream("--profile baseline --slices 4 --bframes 0 --keyint 3 --min-keyint 3 "
                                 "--no-scenecut",
                                 "176x144", 6);
    // Keys are picture indexes, values the slice positions within that picture.
    const std::map<int, std::vector<int>> removals = {{1, {1}}, {3, {1, 2, 3}}, {4, {0, 2}}};
    for (const std::vector<uint8_t>& au : wels_test::AccessUnits(stream.bytes())) {
      std::vector<std::vector<uint8_t>> kept;
      std::vector<int32_t> firsts;
      std::vector<bool> drop;
      bool idr = false;
      const int index = static_cast<int>(pictures_.size());
      for (const std::vector<uint8_t>& chunk : wels_test::NalChunks(au)) {
        const int type = wels_test::ChunkType(chunk);
        // Parameter sets and other units that are not slices are kept even where slices are
        // dropped, since the remaining slices may depend on them.
        if (type != 1 && type != 5) {
          kept.push_back(chunk);
          continue;
        }
        idr = type == 5;
        const int slice = static_cast<int>(firsts.size());
        // Starts are noted for dropped slices too, because the layout is needed to work out which
        // macroblocks went missing.
        firsts.push_back(FirstMb(chunk));
        auto it = removals.find(index);
        const bool removed = it != removals.end() &&
                             std::find(it->second.begin(), it->second.end(), slice) != it->second.end();
        drop.push_back(removed);
        if (!removed) kept.push_back(chunk);
      }
      // A unit without slices is no picture and must not use up an index.
      if (firsts.empty()) continue;
      ASSERT_EQ(4u, firsts.size()) << index;
      // Overwritten by each picture; the scripted stage gets this one layout for the whole stream.
      slice_starts_ = firsts;
      StreamPicture pic;
      pic.idr = idr;
      pic.removed_mb.assign(kMbs, false);
      for (size_t s = 0; s < firsts.size(); ++s) {
        // A slice runs up to the start of the next, and the last one to the end of the picture.
        // For a kept slice, drop[s] ends the loop below before its first step.
        const int end = s + 1 < firsts.size() ? firsts[s + 1] : kMbs;
        for (int mb = firsts[s]; mb < end && drop[s]; ++mb) {
          pic.removed_mb[mb] = true;
          ++pic.removed;
        }
      }
      for (const std::vector<uint8_t>& chunk : kept) pic.au.insert(pic.au.end(), chunk.begin(), chunk.end());
      pictures_.push_back(pic);
    }
    ASSERT_EQ(6u, pictures_.size());
  }

  // Every picture through DecodeFrameNoDelay with this method, each output
  // kept under its picture's index (its input time stamp): a picture with
  // missing slices is concealed and shown when the next one arrives.
  std::vector<Output> Decode(int method) {
    // Declared before the decoder so that it is destroyed after it, because the decoder is handed
    // the stage's table.
    wels_test::ScriptedSliceStage stage;
    stage.SetSliceStarts(slice_starts_);
    // The scripted stage does the slice work, but the concealment it calls is the real function
    // under test.
    stage.ConcealWith(&ConcealPicture);
    CWelsDecoder decoder;
    decoder.SetSliceStage(stage.table());
    SDecodingParam param = {};
    param.eErrorConMethod = method;
    param.uiTargetDqLayer = 255;
    EXPECT_EQ(0, decoder.Initialize(&param));
    std::vector<std::vector<uint8_t>> units;
    for (const StreamPicture& pic : pictures_) units.push_back(pic.au);
    const std::vector<Output> outputs = DecodeLuma(&decoder, units, kWidth, kHeight);
    concealed_mbs_ = stage.concealed_mbs();
    // Statistics are read before Uninitialize. Together with concealed_mbs_ they describe the
    // latest Decode call and are overwritten by the next.
    SDecoderStatistics stats = {};
    EXPECT_EQ(0, decoder.GetOption(DECODER_OPTION_GET_STATISTICS, &stats));
    ec_frames_ = stats.uiEcFrameNum;
    decoder.Uninitialize();
    return outputs;
  }

  // Whether macroblock mb of `got` equals that of `want` (or grey when null).
  static bool MbEqual(const Output& got, const Output* want, int mb) {
    // Macroblock 25 is column 3 of row 2, so its luma starts at (48, 32).
    const int x0 = (mb % 11) * 16, y0 = (mb / 11) * 16;
    for (int y = y0; y < y0 + 16; ++y) {
      for (int x = x0; x < x0 + 16; ++x) {
        const uint8_t expected = want != nullptr ? want->luma[y * kWidth + x] : 128;
        if (got.luma[y * kWidth + x] != expected) return false;
      }
    }
    return true;
  }

  std::vector<StreamPicture> pictures_;
  std::vector<int32_t> slice_starts_;
  std::vector<int32_t> concealed_mbs_;
  uint32_t ec_frames_ = 0;
};

TEST_F(SlicesRemoved, EveryMethodFlagsAndCountsTheConcealedMacroblocks) {
  // Relies on the method constants being consecutive from ERROR_CON_DISABLE up.
  for (int method = ERROR_CON_DISABLE; method <= ERROR_CON_SLICE_MV_COPY_CROSS_IDR_FREEZE_RES_CHANGE; ++method) {
    const std::vector<Output> outputs = Decode(method);
    const bool frame_copy = method == ERROR_CON_FRAME_COPY || method == ERROR_CON_FRAME_COPY_CROSS_IDR;
    // For methods outside this list the test does not insist that a damaged picture is shown, nor
    // does it check the count of concealed frames.
    const bool never_frozen = method == ERROR_CON_SLICE_COPY || method == ERROR_CON_SLICE_COPY_CROSS_IDR ||
                              method == ERROR_CON_SLICE_MV_COPY_CROSS_IDR;
    std::vector<int32_t> expected_counts;
    // The last picture only ends the one before it.
    for (size_t i = 0; i + 1 < pictures_.size(); ++i) {
      const StreamPicture& pic = pictures_[i];
      const Output& out = outputs[i];
      if (pic.removed == 0) {
        // Picture 0 precedes all damage and must come out with status 0. Later intact pictures
        // follow a damaged one, so nothing is required of them here.
        if (i == 0) {
          EXPECT_TRUE(out.shown) << method;
          EXPECT_EQ(0, out.state) << method;
        }
        continue;
      }
      // With concealment off a damaged picture is withheld, and no entry is added to the expected
      // counts.
      if (method == ERROR_CON_DISABLE) {
        EXPECT_FALSE(out.shown) << "picture " << i;
        continue;
      }
      expected_counts.push_back(frame_copy ? kMbs : pic.removed);
      if (never_frozen) {
        EXPECT_TRUE(out.shown) << "method " << method << " picture " << i;
      }
      if (out.shown) {
        // Tests a single bit, since the status may carry others as well.
        EXPECT_NE(0, out.state & DecodeStatusDataConcealed) << "method " << method << " picture " << i;
      }
    }
    // Pictures 1, 3 and 4 are damaged, so three counts are expected, in decoding order.
    EXPECT_EQ(expected_counts, concealed_mbs_) << "method " << method;
    if (never_frozen) {
      EXPECT_EQ(expected_counts.size(), ec_frames_) << "method " << method;
    }
  }
}

TEST_F(SlicesRemoved, RemovedMacroblocksComeFromThePreviousPictureOrGrey) {
  struct Case {
    int method;
    int picture;
    // Picture 3 is itself concealed before it serves as the source for picture 4, so the
    // comparison is against its concealed output.
    int source;  // the picture they equal, -1 grey
    bool whole;  // every macroblock, not only the removed ones
  } cases[] = {
      {ERROR_CON_SLICE_COPY, 1, 0, false},
      {ERROR_CON_SLICE_COPY, 3, -1, false},  // not across the IDR
      {ERROR_CON_SLICE_COPY, 4, 3, false},
      {ERROR_CON_SLICE_COPY_CROSS_IDR, 3, 2, false},
      {ERROR_CON_SLICE_MV_COPY_CROSS_IDR, 1, 0, false},
      {ERROR_CON_SLICE_MV_COPY_CROSS_IDR, 3, 2, false},
      {ERROR_CON_FRAME_COPY, 3, -1, true},
      {ERROR_CON_FRAME_COPY_CROSS_IDR, 3, 2, true},
  };
  // Several cases share a method, so each method is decoded once and its outputs are reused.
  std::map<int, std::vector<Output>> decoded;
  for (const Case& c : cases) {
    if (decoded.find(c.method) == decoded.end()) decoded[c.method] = Decode(c.method);
    const std::vector<Output>& outputs = decoded[c.method];
    const Output& got = outputs[c.picture];
    const Output* source = c.source >= 0 ? &outputs[c.source] : nullptr;
    // A picture that was not shown has an empty luma vector, which MbEqual would index out of
    // bounds.
    if (!got.shown || (source != nullptr && !source->shown)) {
      ADD_FAILURE() << "method " << c.method << " picture " << c.picture << " not shown";
      continue;
    }
    int mismatched = 0, decoded_kept = 0;
    for (int mb = 0; mb < kMbs; ++mb) {
      if (c.whole || pictures_[c.picture].removed_mb[mb]) {
        if (!MbEqual(got, source, mb)) ++mismatched;
      } else {
        // frame_num restarts at each IDR picture, every third one here, so picture 4 has 1. The
        // scripted stage's pattern depends on it, and one sample per macroblock is compared.
        const int32_t frame_num = c.picture % 3;
        const int x0 = (mb % 11) * 16, y0 = (mb / 11) * 16;
        if (got.luma[y0 * kWidth + x0] == wels_test::PatternLuma(frame_num, x0, y0)) ++decoded_kept;
      }
    }
    EXPECT_EQ(0, mismatched) << "method " << c.method << " picture " << c.picture;
    if (!c.whole) {
      EXPECT_EQ(kMbs - pictures_[c.picture].removed, decoded_kept) << "method " << c.method << " picture " << c.picture;
    }
  }
}

// Macroblocks in [first, end) whose luma is the same in both pictures.
int SameMbs(const Output& a, const Output& b, int first, int end) {
  constexpr int kWidth = 176;
  int same = 0;
  for (int mb = first; mb < end; ++mb) {
    bool equal = true;
    for (int y = (mb / 11) * 16; y < (mb / 11) * 16 + 16; ++y) {
      for (int x = (mb % 11) * 16; x < (mb % 11) * 16 + 16; ++x) {
        // Once false, equal stays false; line by line this leaves a verdict on the whole 16x16
        // block, which then adds 1 or 0 to the count.
        equal &= a.luma[y * kWidth + x] == b.luma[y * kWidth + x];
      }
    }
    same += equal;
  }
  return same;
}

std::vector<Output> DecodeRealLuma(const std::vector<std::vector<uint8_t>>& units, int method) {
  // No slice stage is set, so the decoder parses and reconstructs the macroblocks itself.
  CWelsDecoder decoder;
  SDecodingParam param = {};
  param.eErrorConMethod = method;
  param.uiTargetDqLayer = 255;
  EXPECT_EQ(0, decoder.Initialize(&param));
  return DecodeLuma(&decoder, units, 176, 144);
}

// The decoder's own macroblock layer on a CABAC stream: the macroblocks of a
// lost slice equal the picture before (deblocking off, so no filtered edge
// reaches into them); without concealment the picture is not shown.
TEST(RealSlicesRemoved, CabacSliceCopyTakesThePreviousPicture) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  constexpr int kLost = 2;
  wels_test::X264Stream stream("--profile main --slices 4 --bframes 0 --no-deblock", "176x144", 4);
  const std::vector<std::vector<uint8_t>> units = wels_test::AccessUnits(stream.bytes());
  ASSERT_EQ(4u, units.size());
  std::vector<int32_t> firsts;
  for (const std::vector<uint8_t>& chunk : wels_test::NalChunks(units[kLost])) {
    if (ChunkType(chunk) == 1) firsts.push_back(FirstMb(chunk));
  }
  ASSERT_EQ(4u, firsts.size());
  // A closing entry, so that slice i spans firsts[i] to firsts[i + 1] for the last slice too.
  firsts.push_back(99);
  // The undamaged decode is used just to choose a slice; the final comparison is within the
  // concealed run.
  const std::vector<Output> clean = DecodeRealLuma(units, ERROR_CON_DISABLE);
  ASSERT_TRUE(clean[kLost].shown && clean[kLost - 1].shown);
  // The slice with the most motion is lost: its copy is told from a decode.
  int chosen = 0, most_changed = 0;
  for (int i = 0; i < 4; ++i) {
    // The slice's length less its unchanged macroblocks gives those that changed since the
    // previous picture.
    const int changed = firsts[i + 1] - firsts[i] - SameMbs(clean[kLost], clean[kLost - 1], firsts[i], firsts[i + 1]);
    if (changed > most_changed) {
      most_changed = changed;
      chosen = i;
    }
  }
  // If nothing changed, a plain decode would look the same as a copy and the test could prove
  // nothing.
  ASSERT_GT(most_changed, 0) << "no slice changes between the pictures";
  std::vector<std::vector<uint8_t>> damaged = units;
  damaged[kLost].clear();
  int slice = 0;
  for (const std::vector<uint8_t>& chunk : wels_test::NalChunks(units[kLost])) {
    // The counter advances on slice units alone, because the type test comes first and stops the
    // expression for anything else.
    if (ChunkType(chunk) == 1 && slice++ == chosen) continue;
    damaged[kLost].insert(damaged[kLost].end(), chunk.begin(), chunk.end());
  }
  const int lost = firsts[chosen + 1] - firsts[chosen];

  EXPECT_FALSE(DecodeRealLuma(damaged, ERROR_CON_DISABLE)[kLost].shown);
  const std::vector<Output> concealed = DecodeRealLuma(damaged, ERROR_CON_SLICE_COPY);
  ASSERT_TRUE(concealed[kLost].shown && concealed[kLost - 1].shown);
  EXPECT_NE(0, concealed[kLost].state & DecodeStatusDataConcealed);
  // Every macroblock of the lost slice has to match the previous output, not merely the ones that
  // changed.
  EXPECT_EQ(lost, SameMbs(concealed[kLost], concealed[kLost - 1], firsts[chosen], firsts[chosen + 1]));
}

}  // namespace
}  // namespace wels
