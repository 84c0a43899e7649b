/*
 * Decodes a stream through a slice stage that runs the default slice decoder and then copies what
 * it left in the decoder's context. The copies reach the result through a thread-local pointer, so
 * slices have to be decoded on the calling thread. Finished pictures arrive separately, through a
 * callback that counts and hashes them.
 */
#include "codec/test_support/decoded_pictures.h"

#include "codec/decoder/decoder_context.h"
#include "codec/decoder/mb_neighbours.h"
#include "codec/decoder/slice_stage.h"
#include "codec/decoder/test_frame_md5.h"

namespace wels_test {
namespace {

// The decoding in progress on this thread, where the slice stage below
// leaves what each slice said.
thread_local DecodedPictures* g_decoding = nullptr;

DecodedMb ParsedMb(const wels::SMbArrays& m, int32_t mb) {
  DecodedMb d = {};
  d.type = m.pMbType[mb] == wels::MB_TYPE_8x8_REF0 ? wels::MB_TYPE_8x8 : m.pMbType[mb];
  d.cbp = m.pCbp[mb];
  d.qp = m.pLumaQp[mb];
  for (int32_t q = 0; q < 4; ++q) {
    // Quadrants 0 to 3 read entries 0, 2, 8 and 10 of a four-wide raster: q = 3 gives 1 * 8 + 1 *
    // 2 = 10.
    d.ref[q] = m.pRefIndex[0][mb][(q / 2) * 8 + (q % 2) * 2];  // the quadrant's first 4x4 block
    d.sub_type[q] = static_cast<uint8_t>(m.pSubMbType[mb][q]);
  }
  d.transform_8x8 = m.pTransformSize8x8Flag[mb];
  for (int32_t b = 0; b < 24; ++b) d.coefficients += m.pNzc[mb][b];
  // The flags are read with a block's levels only: those of blocks
  // without levels are stale.
  for (int32_t i = 0; i < 16; ++i) {
    // The counts are looked up through the scan table, whereas the transform-skip flags are
    // indexed by i itself.
    const bool coded = m.pNzc[mb][wels::g_kuiScan4[i]] != 0;
    d.luma_coded += coded;
    d.transform_skipped += coded && m.pbTS[mb][i];
  }
  return d;
}

// Keeps a slice even when its decoding fails, and copies macroblocks it did not cover with
// whatever the arrays hold. slices and headers grow together, so one index names the same slice in
// both.
int32_t DecodeAndKeepSlice(wels::SDecoderContext* ctx, bool fresh_layer, wels::SNalUnit* nal) {
  const int32_t ret = wels::DefaultSliceStage()->pfDecodeSlice(ctx, fresh_layer, nal);
  const wels::SMbArrays& m = ctx->sMb;
  std::vector<DecodedMb> mbs;
  for (int32_t mb = 0; mb < m.iMbWidth * m.iMbHeight; ++mb) mbs.push_back(ParsedMb(m, mb));
  g_decoding->slices.push_back(mbs);
  const wels::SSliceHeader& header = ctx->pCurDqLayer->sLayerSlice.sSliceHeaderExt.sSliceHeader;
  g_decoding->headers.push_back({header.eSliceType, header.uiRefCount[0]});
  return ret;
}

}  // namespace

DecodedPictures DecodeWithOurDecoder(const std::vector<uint8_t>& stream, bool screen_content) {
  DecodedPictures out;
  static const wels::SSliceStage kKeepingStage = {DecodeAndKeepSlice,
                                                  wels::DefaultSliceStage()->pfTargetSliceConstruction,
                                                  wels::DefaultSliceStage()->pfConcealPicture};
  g_decoding = &out;
  out.states = DecodeAccessUnits(stream, true, 0, &kKeepingStage,
                                 [&](unsigned char* const* planes, const wels::SWelsDecBufferInfo& info) {
                                   ++out.pictures;
                                   out.md5.push_back(FrameMd5(planes, info));
                                 },
                                 0, screen_content);
  // The pointer must not outlast this call, because out is a local.
  g_decoding = nullptr;
  return out;
}

}  // namespace wels_test
