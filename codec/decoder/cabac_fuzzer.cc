// Runs the CABAC engine and element decoders over hostile slice data: the
// first 32 bytes script which element comes next, the rest is the data.
// Nothing may read outside the data, hit undefined behaviour or break the
// engine's invariant (range 256..510, offset below range << look-ahead)
// after an operation that succeeded; the first error ends the slice.

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "codec/common/h264_tables.h"
#include "codec/decoder/cabac_engine.h"
#include "codec/decoder/cabac_residual.h"
#include "codec/decoder/cabac_syntax.h"
#include "codec/decoder/decoder_context.h"

namespace {

using namespace wels;

// Bytes 0 to 3 choose the slice settings and bytes 4 to 31 are the operations, reused in a cycle.
constexpr size_t kScriptBytes = 32;
constexpr int kMaxOperations = 4096;

// Holds the storage that the decoder context and layer point into, so it must outlive the decoding
// loop. The per-macroblock arrays have four entries for a picture of 2 by 2 macroblocks.
struct Slice {
  SDecodingParam param = {};
  SCabacDecEngine engine = {};
  DqLayer layer = {};
  SBitStringAux bs = {};
  uint16_t mb_type[4] = {};
  int8_t luma_qp[4] = {};
  int8_t chroma_qp[4][2] = {};
  int8_t nzc[4][24] = {};
  uint16_t cbf_dc[4] = {};
  bool bypass[4][16] = {};
  bool transform_8x8[4] = {};
  int8_t chroma_modes[4] = {};
  std::vector<uint8_t> planes = std::vector<uint8_t>(3 * 48 * 48);
  Picture picture = {};
  SSps sps = {};
  SPps pps = {};
};

// Aborting turns a broken invariant into a crash the fuzzer reports.
void CheckEngine(const SCabacDecEngine& e) {
  const uint32_t range = CabacRange(&e);
  const int32_t bits = CabacBitsLeft(&e);
  // This test comes first because the shift by bits further down is defined only for a count that
  // is in range.
  if (range < 256 || range > 510 || bits < 0 || bits >= kCabacRegisterShift) abort();
  // The range is stored shifted up by kCabacRegisterShift, so the bits below it must stay zero.
  if ((e.uiRange & ((uint64_t{1} << kCabacRegisterShift) - 1)) != 0) abort();
  // For example, range 510 with 31 bits left puts the limit at 0xFF00000000.
  if (CabacOffsetWindow(&e) >= (uint64_t{range} << bits)) abort();
}

// Returns the decoder's own result, where nonzero ends the slice. The neighbour data is derived
// from arg, so one input byte varies both the operation and its surroundings, and a given input
// replays identically.
int32_t RunOperation(SDecoderContext* ctx, Slice* s, uint8_t op, uint8_t arg) {
  SCabacDecEngine* e = ctx->pCabacDecEngine;
  const SMbNeighbours n = {arg & 1, (arg >> 1) & 1, 0, 0, (arg & 4) ? MB_TYPE_INTRA_PCM : MB_TYPE_16x16,
                           (arg & 8) ? MB_TYPE_SKIP : MB_TYPE_INTRA4x4, 0, 0, static_cast<uint8_t>(arg),
                           static_cast<uint8_t>(arg >> 2)};
  int8_t refs[30];
  int16_t mvds[30][2];
  for (int i = 0; i < 30; ++i) {
    // Gives -2 to 1, so negative reference values are mixed with usable ones.
    refs[i] = static_cast<int8_t>((arg + i) % 4 - 2);
    // The largest product is 255 * 30 = 7650, which fits in 16 bits.
    mvds[i][0] = mvds[i][1] = static_cast<int16_t>(arg * (i + 1));
  }
  int8_t nzc_cache[kNzcCacheSize];
  memset(nzc_cache, arg & 3, sizeof(nzc_cache));
  uint32_t u = 0;
  int32_t v = 0;
  int8_t ref = 0;
  int16_t mvd[2] = {0, 0};
  int16_t coef[256] = {};
  int32_t levels[64];
  static const uint8_t kScan16[16] = {0, 1, 4, 8, 5, 2, 3, 6, 9, 12, 13, 10, 7, 11, 14, 15};
  static const uint8_t kDcScan[4] = {0, 16, 32, 48};
  uint8_t scan64[64];
  for (int i = 0; i < 64; ++i) scan64[i] = g_kuiZigzagScan8x8[i][0];
  // The modulus covers cases 0 to 22 plus the default; a new case needs a larger one to be
  // reachable.
  switch (op % 24) {
    // The modulo operations on arg keep indices and limits within what the callee accepts, so a
    // failure points at the handling of the data and not at an impossible call.
    case 0: return CabacDecodeDecision(e, &ctx->sCabacCtx[arg % kCabacCtxCount], &u);
    case 1: return CabacDecodeBypass(e, &u);
    case 2: return CabacDecodeTerminate(e, &u);
    // Starting orders stay at 0 to 15, under the order of sixteen at which the prefix is refused.
    case 3: return CabacDecodeExpGolombBypass(e, arg % 16, &u);
    case 4: return CabacDecodeUnary(e, &ctx->sCabacCtx[58], 1, 1 + arg % 64, &u);
    case 5: return CabacDecodeMvdTail(e, &ctx->sCabacCtx[43], &u);
    case 6: return CabacDecodeLevelTail(e, &ctx->sCabacCtx[232], &u);
    case 7: return CabacDecodeTsLevelTail(e, ctx, &u);
    case 8: return CabacParseMbSkipFlag(ctx, &n, &u);
    case 9: return CabacParseMbTypeI(ctx, &n, &u);
    case 10: return CabacParseMbTypeP(ctx, &u);
    case 11: return CabacParseTransform8x8Flag(ctx, &n, s->transform_8x8, &u);
    case 12: return CabacParseSubMbTypeP(ctx, &u);
    case 13: return CabacParseIntra4x4Mode(ctx, &v);
    case 14: return CabacParseChromaPredMode(ctx, &n, arg & 7, s->chroma_modes, &v);
    case 15: return CabacParseRefIdx(ctx, &n, refs, arg % 16, 1 + arg % 17, &ref);
    case 16: return CabacParseMvd(ctx, refs, mvds, arg % 16, false, mvd);
    case 17: return CabacParseCbp(ctx, &n, (arg & 16) != 0, &u);
    case 18: return CabacParseMbQpDelta(ctx, &v);
    case 19: return CabacParseCoefficients(ctx, 1 + arg % 10, levels, &v);
    case 20: return CabacParseResidualBlock(ctx, &n, nzc_cache, arg % 16, kScan16, 11 + arg % 2, coef, arg % 52);
    // Passes 7 or 13 by the low bit of arg, together with the four-entry scan.
    case 21: return CabacParseResidualBlock(ctx, &n, nzc_cache, 16, kDcScan, 7 + (arg & 1) * 6, coef, arg % 52);
    case 22: return CabacParseResidualBlock8x8(ctx, nzc_cache, 4 * (arg % 4), scan64, 17 + (arg & 1), coef, arg % 52);
    default: return CabacParseIPcm(ctx);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // At least one byte must follow the script, and the upper bound of 1 MiB limits the cost of a
  // run.
  if (size <= kScriptBytes || size > (1 << 20)) return 0;
  // The slice data in a buffer of its exact size.
  std::vector<uint8_t> bytes(data + kScriptBytes, data + size);
  // Zeroed memory gives each run the same starting state, with pointers null until they are set
  // below.
  SDecoderContext* ctx = static_cast<SDecoderContext*>(calloc(1, sizeof(SDecoderContext)));
  Slice* s = new Slice;
  ctx->pParam = &s->param;
  s->param.bScreenContentMode = (data[0] & 0x80) != 0;
  ctx->pCabacDecEngine = &s->engine;
  ctx->pCurDqLayer = &s->layer;
  ctx->eSliceType = (data[0] & 1) ? kSliceI : kSliceP;
  s->picture.pPlane[0] = s->planes.data();
  s->picture.pPlane[1] = s->planes.data() + 48 * 48;
  s->picture.pPlane[2] = s->planes.data() + 2 * 48 * 48;
  // Two macroblocks need 32 luma samples across, so a stride of 48 leaves room to spare; chroma
  // uses half of that.
  s->picture.iStride[0] = 48;
  s->picture.iStride[1] = s->picture.iStride[2] = 24;
  ctx->pDec = &s->picture;
  DqLayer& layer = s->layer;
  layer.iMbWidth = layer.iMbHeight = 2;
  layer.iMbX = layer.iMbY = 1;
  // The current macroblock is the bottom right one, 1 * 2 + 1 = 3, so those to its left and above
  // lie inside the arrays.
  layer.iMbXyIndex = 3;
  layer.pBitStringAux = &s->bs;
  layer.pMbType = s->mb_type;
  layer.pLumaQp = s->luma_qp;
  layer.pChromaQp = s->chroma_qp;
  layer.pNzc = s->nzc;
  layer.pCbfDc = s->cbf_dc;
  layer.pbTS = s->bypass;
  s->sps.uiChromaFormatIdc = 1;
  layer.pSps = &s->sps;
  layer.pPps = &s->pps;
  s->mb_type[3] = (data[1] & 1) ? MB_TYPE_INTRA4x4 : MB_TYPE_16x16;
  // The slice type must be set before this call, since it decides which set of contexts is loaded.
  CabacInitSliceCtx(ctx, data[2] % 3, data[3] % 52);
  // A conforming slice never starts with the offset register at 510 or 511;
  // such data decodes to garbage bins, safely, but outside the invariant.
  const bool conforming = bytes.size() < 2 || ((bytes[0] << 1) | (bytes[1] >> 7)) < 510;
  // Bytes 0xFE 0xFF give 509 and are decoded, while 0xFF 0x00 gives 510 and is skipped. Data
  // shorter than two bytes passes the check, which leaves the engine's own length test to refuse
  // it.
  if (conforming && DecInitBits(&s->bs, bytes.data(), static_cast<int32_t>(bytes.size() * 8)) == 0 &&
      CabacEngineFromBs(&s->engine, &s->bs) == 0) {
    for (int i = 0; i < kMaxOperations; ++i) {
      // There are 28 operation bytes, so i = 28 returns to data[4].
      const uint8_t op = data[4 + i % (kScriptBytes - 4)];
      // Adding i changes the argument when an operation byte comes round again: op 5 gives 155 at
      // i = 0 and 183 at i = 28.
      const uint8_t arg = static_cast<uint8_t>(op * 31 + i);
      // The invariant is promised after success, so a failed operation leaves the loop before the
      // check.
      if (RunOperation(ctx, s, op, arg) != 0) break;
      CheckEngine(s->engine);
    }
  }
  // The Slice came from new and owns vectors, so it needs delete, while the context came from
  // calloc and needs free.
  delete s;
  free(ctx);
  return 0;
}
