/*
 * Reads a macroblock's intra modes from either entropy coder and leaves them in the layer as
 * indexes for the prediction tables. Each NxN parser maps the neighbours' availability, reads the
 * luma modes block by block in ReadNxNModes, saves the edge modes and finishes with the chroma
 * mode; the 16x16 parser checks a mode that is already stored. The steps follow the syntax order,
 * as all of them consume the same stream. A failure ends the parse at once and may leave some of
 * the layer's modes already written.
 */
#include "codec/decoder/intra_mode_parse.h"

#include <string.h>

#include "codec/decoder/bit_reads.h"
#include "codec/decoder/cabac_syntax.h"
#include "codec/decoder/decoder_context.h"

namespace wels {

namespace {

bool CabacSlice(const PDqLayer layer) { return layer->pPps->bEntropyCodingModeFlag != 0; }

int32_t ParseChromaMode(SDecoderContext* ctx, const SMbNeighbours* n, PBitStringAux bs, int32_t avail,
                        PDqLayer layer) {
  // Without chroma the syntax has no chroma mode, so nothing is read and the stored mode is left
  // alone.
  if (!LayerHasChroma(layer)) return 0;
  int32_t code = 0;
  if (CabacSlice(layer)) {
    // The layer's chroma modes go in as well, because the CABAC context for this element depends
    // on the neighbours' modes.
    const int32_t ret = CabacParseChromaPredMode(ctx, n, avail, layer->pChromaPredMode, &code);
    if (ret != 0) return ret;
  } else {
    uint32_t ue = 0;
    WELS_READ_UE(bs, ue);
    // Checked before the cast to 8 bits, where 256 would turn into a valid-looking 0.
    if (ue > 3) return ERR_INTRA_CHROMA_MODE;
    code = static_cast<int32_t>(ue);
  }
  int8_t mode = static_cast<int8_t>(code);
  // The mode goes in by pointer because the check can replace it with the variant that suits the
  // available neighbours; the result is what gets stored.
  if (CheckIntraChromaMode(avail, &mode) != 0) return ERR_INTRA_CHROMA_MODE;
  layer->pChromaPredMode[layer->iMbXyIndex] = mode;
  return 0;
}

// prev_intra4x4_pred_mode_flag and rem_intra4x4_pred_mode (of 8x8 blocks
// too) from the bit reader: -1 for the predicted mode, else the remainder.
// The cache holds at least 16 bits, the flag and the remainder among them.
int32_t ReadCavlcNxNMode(PBitStringAux bs, int32_t* rem) {
  // The top four bits are the flag, then three remainder bits. 0101 gives remainder 5 and uses
  // four bits; a leading 1 uses one bit, and the other three belong to later syntax.
  const uint32_t ahead = bs->uiCurBits >> 28;
  if (ahead & 8) {
    *rem = -1;
    return BsSkipBits(bs, 1);
  }
  *rem = static_cast<int32_t>(ahead & 7);
  return BsSkipBits(bs, 4);
}

// The mode of a remainder against the predicted mode `pred`.
int32_t NxNModeOf(int32_t rem, int32_t pred) { return rem < 0 ? pred : rem + (rem >= pred); }

// The availability of the NxN samples, and the chroma bits from it.
int32_t MapNxNSamples(SDecoderContext* ctx, const SMbNeighbours* n, int8_t* avail) {
  // Entries that the mapping function does not set must read as unavailable.
  memset(avail, 0, kInterCacheSize);
  ctx->pMapNxNNeighToSampleFunc(n, avail);
  // Entries 6, 0 and 1 become bits 2, 1 and 0; with 6 and 1 set and 0 clear the result is 5.
  return (avail[6] << 2) | (avail[0] << 1) | avail[1];
}

void StoreEdgeModes(const int8_t* cache, PDqLayer layer) {
  // The cache is eight entries wide: 33 to 36 are the block's bottom row, and 12, 20 and 28 the
  // right column above the shared corner 36. Macroblocks below and to the right predict their
  // modes from these.
  int8_t* modes = layer->pIntraPredMode[layer->iMbXyIndex];
  memcpy(modes, cache + 33, 4);
  modes[4] = cache[12];
  modes[5] = cache[20];
  modes[6] = cache[28];
}

}  // namespace

namespace {

// The 16 4x4 modes, each remainder from read(&rem), in the CABAC engine's
// registers or from the bit reader.
template <typename Read>
__attribute__((always_inline)) inline int32_t Read4x4Modes(int8_t* avail, int8_t* intra_cache, int8_t* final_modes,
                                                           Read read) {
  // Blocks go in coding order, since each prediction uses modes that earlier rounds put in the
  // cache.
  for (int32_t i = 0; i < 16; ++i) {
    const int32_t pos = g_kuiCache48CountScan4Idx[i];
    int32_t rem = 0;
    const int32_t ret = read(&rem);
    if (ret != 0) return ret;
    // A remainder skips the predicted mode, which the flag already covers: with 2 predicted,
    // remainder 1 means mode 1 and remainder 2 means mode 3. Nine modes thus fit in three bits.
    const int32_t mode = NxNModeOf(rem, PredIntra4x4Mode(intra_cache, pos));
    const int32_t final_mode = CheckIntraNxNMode(avail, mode, g_kuiCache30ScanIdx[i], false);
    if (final_mode == ERR_INTRA_NxN_MODE) return ERR_INTRA_NxN_MODE_INVALID;
    final_modes[g_kuiScan4[i]] = static_cast<int8_t>(final_mode);
    // The cache gets the coded mode, not final_mode, which may be a substitute for missing
    // samples; predicting from a substitute would lose step with the encoder.
    intra_cache[pos] = static_cast<int8_t>(mode);
    // From here on this block counts as an available neighbour for the blocks after it.
    avail[g_kuiCache30ScanIdx[i]] = 1;
  }
  return 0;
}

// The 4 8x8 modes, as above.
template <typename Read>
__attribute__((always_inline)) inline int32_t Read8x8Modes(int8_t* avail, int8_t* intra_cache, int8_t* final_modes,
                                                           Read read) {
  for (int32_t q = 0; q < 4; ++q) {
    const int32_t pos = g_kuiCache48CountScan4Idx[4 * q];
    const int32_t pos30 = g_kuiCache30ScanIdx[4 * q];
    int32_t rem = 0;
    const int32_t ret = read(&rem);
    if (ret != 0) return ret;
    const int32_t mode = NxNModeOf(rem, PredIntra4x4Mode(intra_cache, pos));
    const int32_t final_mode = CheckIntraNxNMode(avail, mode, pos30, true);
    if (final_mode == ERR_INTRA_NxN_MODE) return ERR_INTRA_NxN_MODE_INVALID;
    // One 8x8 mode is spread over its four 4x4 positions, so that a neighbour finds it whichever
    // position it looks at.
    for (int32_t k = 0; k < 4; ++k) {
      final_modes[g_kuiScan4[4 * q + k]] = static_cast<int8_t>(final_mode);
      intra_cache[g_kuiCache48CountScan4Idx[4 * q + k]] = static_cast<int8_t>(mode);
      avail[g_kuiCache30ScanIdx[4 * q + k]] = 1;
    }
  }
  return 0;
}

// Either loop on the slice's entropy coder: a CABAC run on the engine's
// registers in locals, stored back before the chroma mode.
template <bool k8x8>
int32_t ReadNxNModes(SDecoderContext* ctx, PBitStringAux bs, PDqLayer layer, int8_t* avail, int8_t* intra_cache) {
  int8_t* final_modes = layer->pIntra4x4FinalMode[layer->iMbXyIndex];
  if (CabacSlice(layer)) {
    CabacLocalRegisters engine(ctx->pCabacDecEngine);
    SCabacCtx* const contexts = ctx->sCabacCtx;
    // The engine is captured by reference because each read advances its registers; a copy would
    // read the same bits again.
    const auto read = [&engine, contexts](int32_t* rem) { return CabacIntraNxNModeOn(engine, contexts, rem); };
    return k8x8 ? Read8x8Modes(avail, intra_cache, final_modes, read)
                : Read4x4Modes(avail, intra_cache, final_modes, read);
  }
  const auto read = [bs](int32_t* rem) { return ReadCavlcNxNMode(bs, rem); };
  return k8x8 ? Read8x8Modes(avail, intra_cache, final_modes, read) : Read4x4Modes(avail, intra_cache, final_modes, read);
}

}  // namespace

int32_t ParseIntra4x4Modes(SDecoderContext* ctx, const SMbNeighbours* n, int8_t* intra_cache, PBitStringAux bs,
                           PDqLayer layer) {
  int8_t avail[kInterCacheSize];
  const int32_t chroma_avail = MapNxNSamples(ctx, n, avail);
  const int32_t ret = ReadNxNModes<false>(ctx, bs, layer, avail, intra_cache);
  // The edge modes are not stored after a failure.
  if (ret != 0) return ret;
  StoreEdgeModes(intra_cache, layer);
  return ParseChromaMode(ctx, n, bs, chroma_avail, layer);
}

int32_t ParseIntra8x8Modes(SDecoderContext* ctx, const SMbNeighbours* n, int8_t* intra_cache, PBitStringAux bs,
                           PDqLayer layer) {
  int8_t avail[kInterCacheSize];
  MapNxNSamples(ctx, n, avail);
  // The same three bits as for 4x4 blocks, plus entry 5 as bit 3. They are stored for the whole
  // macroblock before any mode is read.
  const int32_t flags = avail[1] | (avail[0] << 1) | (avail[6] << 2) | (avail[5] << 3);
  layer->pIntraNxNAvailFlag[layer->iMbXyIndex] = static_cast<uint8_t>(flags);
  const int32_t ret = ReadNxNModes<true>(ctx, bs, layer, avail, intra_cache);
  if (ret != 0) return ret;
  StoreEdgeModes(intra_cache, layer);
  return ParseChromaMode(ctx, n, bs, flags, layer);
}

int32_t ParseIntra16x16Mode(SDecoderContext* ctx, const SMbNeighbours* n, PBitStringAux bs, PDqLayer layer) {
  int32_t avail = 0;
  ctx->pMap16x16NeighToSampleFunc(n, &avail);
  // Entry 7 must hold the 16x16 mode before this call. It is checked in place, so the check can
  // swap it for a variant that needs fewer neighbours.
  if (CheckIntra16x16Mode(avail, &layer->pIntraPredMode[layer->iMbXyIndex][7]) != 0) return ERR_INTRA16x16_MODE;
  return ParseChromaMode(ctx, n, bs, avail, layer);
}

}  // namespace wels
