/*
 * Measures the decoder at three depths: whole calls over a stream with the macroblock stage
 * scripted, one slice header up to the access-unit test, and the reference handling of a picture
 * with no bitstream at all. Two memcpy runs over the same bytes give a floor for the first two.
 * The stream users share one encoded stream and check for the tools before they touch it.
 */
#include <string.h>

#include <memory>
#include <vector>

#include "benchmark/benchmark.h"
#include "codec/decoder/decoder_memory.h"
#include "codec/decoder/picture.h"
#include "codec/decoder/ref_list.h"
#include "codec/decoder/test_decoder.h"
#include "codec/decoder/test_slice_stage.h"
#include "codec/decoder/wels_decoder.h"
#include "codec/decoder/x264_stream.h"

namespace wels {
namespace {

// A 1080p x264 stream made at start, once.
const wels_test::X264Stream& Stream1080p() {
  static const wels_test::X264Stream* stream = [] {
    auto* s = new wels_test::X264Stream("--bframes 0 --preset ultrafast --slices 4", "1920x1080", 10);
    // Split runs before the const reference is handed out, so callers can go straight to First.
    s->Split();
    return s;
  }();
  return *stream;
}

void DecodeFrame2OverStream(benchmark::State& state) {
  if (!wels_test::HaveTools()) return state.SkipWithError("x264 or ffmpeg missing");
  const std::vector<uint8_t>& bytes = Stream1080p().bytes();
  // Declared before the decoder, which holds its table: locals are destroyed in reverse order, so
  // the stage outlives the decoder.
  wels_test::ScriptedSliceStage stage;
  CWelsDecoder decoder;
  decoder.SetSliceStage(stage.table());
  SDecodingParam param = {};
  param.uiTargetDqLayer = 255;
  decoder.Initialize(&param);
  unsigned char* planes[3];
  for (auto _ : state) {
    SWelsDecBufferInfo info = {};
    decoder.DecodeFrame2(bytes.data(), static_cast<int>(bytes.size()), planes, &info);
    // Empties the stage's slice list, which would otherwise carry over from one iteration to the
    // next.
    stage.slices().clear();
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
  state.SetLabel("10 pictures; the scripted macroblocks write every luma sample, references are border-expanded");
}
BENCHMARK(DecodeFrame2OverStream)->Unit(benchmark::kMillisecond);

void MemcpyOfStream(benchmark::State& state) {
  if (!wels_test::HaveTools()) return state.SkipWithError("x264 or ffmpeg missing");
  const std::vector<uint8_t>& bytes = Stream1080p().bytes();
  std::vector<uint8_t> copy(bytes.size());
  for (auto _ : state) {
    memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(MemcpyOfStream);

void SliceHeaderPerSlice(benchmark::State& state) {
  if (!wels_test::HaveTools()) return state.SkipWithError("x264 or ffmpeg missing");
  const wels_test::X264Stream& stream = Stream1080p();
  wels_test::TestDecoder decoder;
  // A slice header can only be read with its PPS and, through that, its SPS, so both are fed once
  // before the timed loop.
  decoder.Feed(stream.First(7)->Unit());
  decoder.Feed(stream.First(8)->Unit());
  const std::vector<uint8_t> slice = stream.First(1)->Unit();
  for (auto _ : state) {
    decoder.Feed(slice);
    decoder.TakeAccessUnit();
    // The same slice is fed every round, so the unit is taken and the count put back to 0 to give
    // each Feed the same starting state.
    decoder.list()->uiHandedOut = 0;
  }
  state.SetLabel("header byte, slice header, access-unit test");
}
BENCHMARK(SliceHeaderPerSlice);

void MemcpyOfSliceNal(benchmark::State& state) {
  if (!wels_test::HaveTools()) return state.SkipWithError("x264 or ffmpeg missing");
  const std::vector<uint8_t> slice = Stream1080p().First(1)->Unit();
  std::vector<uint8_t> copy(slice.size());
  for (auto _ : state) {
    memcpy(copy.data(), slice.data(), slice.size());
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(MemcpyOfSliceNal);

void PrefetchAndMarkPerPicture(benchmark::State& state) {
  wels_test::OpenedDecoder dec;
  SDecoderContext* ctx = dec.ctx();
  SSps sps = {};
  sps.iNumRefFrames = static_cast<int32_t>(state.range(0));
  // Eight bits give frame numbers 0 to 255, which the mask in the loop must match: after 255 comes
  // (255 + 1) & 255 = 0.
  sps.uiLog2MaxFrameNum = 8;
  ctx->pSps = &sps;
  SyncPictureResolutionExt(ctx, 120, 68);
  ctx->pCurDqLayer = ctx->pDqLayer;
  // Type 1 is a slice of a non-IDR picture. An IDR type would mean dropping the earlier references
  // instead of keeping up to iNumRefFrames of them.
  NextNalUnit(&ctx->pAccessUnitList, dec.memory())->sNalHeaderExt.sNalUnitHeader.eNalUnitType = 1;
  SSliceHeader& slice = ctx->pCurDqLayer->sLayerSlice.sSliceHeaderExt.sSliceHeader;
  slice.eSliceType = kSliceP;
  int32_t frame_num = 0;
  for (auto _ : state) {
    frame_num = (frame_num + 1) & 255;
    slice.iFrameNum = frame_num;
    ctx->pDec = PrefetchPic(ctx->pPicBuf[0]);
    ctx->pDec->iFrameNum = frame_num;
    WelsInitRefList(ctx);
    benchmark::DoNotOptimize(MarkAsReference(ctx));
  }
  state.SetLabel("references: " + std::to_string(state.range(0)));
}
BENCHMARK(PrefetchAndMarkPerPicture)->Arg(1)->Arg(16);

}  // namespace
}  // namespace wels
