// Parameter sets in the frame output: which units each writer puts in which
// description, how the ids and IDR picture ids move on, and ffmpeg reading
// the encapsulated units back.

#include "codec/encoder/param_set_output.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <vector>

#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_lifecycle.h"
#include "codec/encoder/nal_encap.h"
#include "codec/encoder/param_set_test_support.h"
#include "codec/encoder/param_sets.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/param_test_support.h"
#include "codec/encoder/scripted_services.h"

namespace wels {
namespace {

// A real encoder context together with the output cursor (layer, layer_count, bytes) that the
// writers move on. A test that calls a layer writer directly runs StartFrame first.
// WelsEncoderEncodeParameterSets takes its own frame output and needs no StartFrame. The services
// and the log are members, so they still exist while the destructor's body tears the context down.
struct ParasetEncoder {
  wels_test::ScriptedServices services;
  wels_test::LogRecorder log;
  sWelsEncCtx* context = nullptr;
  SWelsFrameBsInfo frame = {};
  SLayerBsInfo* layer = nullptr;
  int32_t layer_count = 0;
  int32_t bytes = 0;

  // Taken by value because initialisation gets a pointer to it. A failure here only records an
  // expectation, so each test asserts a non-null context before it uses one.
  explicit ParasetEncoder(SWelsSvcCodingParam param) {
    EXPECT_EQ(0, WelsInitEncoderExt(&context, &param, log.context(), nullptr, &services)) << log.Dump();
  }
  ~ParasetEncoder() { WelsUninitEncoderExt(&context); }

  // A frame output that starts empty, as the frame driver starts one.
  void StartFrame() {
    // Clear the frame before aiming the first description: the assignment would otherwise wipe the
    // two pointers set below. The writers work out the later descriptions from this first one.
    frame = {};
    layer = &frame.sLayerInfo[0];
    layer->pBsBuf = context->pFrameBs;
    layer->pNalLengthInByte = context->pOut->pNalLen;
    // The raw writer, the unit index and the encapsulated position go back to the start together.
    // Tests copy `bytes` bytes from the start of pFrameBs, which is right only if the frame's
    // first unit is written there.
    InitBits(&context->pOut->sBsWriter, context->pOut->pBsBuffer, context->pOut->iBsBufferSize);
    context->pOut->iNalIndex = 0;
    context->iFrameBsPos = 0;
    layer_count = 0;
    bytes = 0;
  }
  // The unit types of one description, read from its start codes.
  static std::vector<int> Types(const SLayerBsInfo& info) {
    std::vector<int> types;
    // Each length counts the four-byte start code too, so adding it lands on the next unit's start
    // code. A wrong length therefore shows up as a failed comparison in the next round.
    const uint8_t* p = info.pBsBuf;
    for (int32_t i = 0; i < info.iNalCount; ++i) {
      EXPECT_EQ(0, memcmp(p, "\0\0\0\1", 4));
      // The low five bits of the byte after the start code are the unit type; the bits above them
      // hold the reference importance. A byte of 0x67 gives 7 (SPS) and 0x68 gives 8 (PPS).
      types.push_back(p[4] & 0x1f);
      p += info.pNalLengthInByte[i];
    }
    return types;
  }
  // The frame's bytes as an ffmpeg-readable stream.
  std::vector<wels_test::TraceSection> Trace(const std::string& title) const {
    // Takes everything encapsulated so far, whatever description it belongs to, so a simulcast
    // frame's four units come back from one call.
    const int32_t total = context->iFrameBsPos;
    std::vector<uint8_t> out(context->pFrameBs, context->pFrameBs + total);
    return TraceBytes(out, title);
  }
  static std::vector<wels_test::TraceSection> TraceBytes(const std::vector<uint8_t>& bytes, const std::string& title) {
    // A writable array, since mkstemp puts the chosen name in place of the X characters.
    char path[] = "/tmp/param_set_output_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return {};
    // A short write counts as a failure: the trace is skipped and the empty result fails the
    // caller's size assertion. The file is removed either way.
    const bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    std::vector<wels_test::TraceSection> sections;
    if (ok) sections = wels_test::TraceHeaderSections(path, title);
    unlink(path);
    return sections;
  }
};

// 640x480 is 40x30 macroblocks, which the traces show as 39 and 29 because the syntax stores both
// sizes minus one.
SWelsSvcCodingParam OneLayer() { return wels_test::DefaultCodingParam(640, 480, 30.0f); }

SWelsSvcCodingParam TwoSimulcastLayers() {
  SWelsSvcCodingParam p = wels_test::DefaultCodingParam(640, 480, 30.0f);
  p.iSpatialLayerNum = 2;
  p.bSimulcastAVC = true;
  // Copied before layer 0 is reduced, so layer 1 keeps 640x480 while layer 0 becomes 320x240.
  p.sSpatialLayers[1] = p.sSpatialLayers[0];
  p.sSpatialLayers[0].iVideoWidth = 320;
  p.sSpatialLayers[0].iVideoHeight = 240;
  p.sSpatialLayers[0].iSpatialBitrate = 300000;
  p.sSpatialLayers[1].iSpatialBitrate = 700000;
  return p;
}

TEST(ParamSetOutputTest, ParameterSetsWithoutAPicture) {
  ParasetEncoder e(OneLayer());
  ASSERT_NE(nullptr, e.context);
  // Remembered to show below that parameter sets without a picture leave the IDR picture id alone,
  // unlike those written for an IDR.
  const uint16_t idr_pic_id = e.context->pSvcParam->sLayerInternals[0].uiIdrPicId;
  SWelsFrameBsInfo out = {};
  ASSERT_EQ(0, WelsEncoderEncodeParameterSets(e.context, &out));
  EXPECT_EQ(1, out.iLayerNum);
  EXPECT_EQ(videoFrameTypeInvalid, out.eFrameType);
  const SLayerBsInfo& info = out.sLayerInfo[0];
  EXPECT_EQ(0, info.uiLayerType);
  EXPECT_EQ(0, info.uiSpatialId);
  EXPECT_EQ(0, info.iSubSeqId);
  EXPECT_EQ(e.context->pFrameBs, info.pBsBuf);
  EXPECT_EQ((std::vector<int>{7, 8}), ParasetEncoder::Types(info));
  // The frame size is the sum of the unit lengths, start codes included.
  EXPECT_EQ(info.pNalLengthInByte[0] + info.pNalLengthInByte[1], out.iFrameSizeInBytes);
  EXPECT_EQ(idr_pic_id, e.context->pSvcParam->sLayerInternals[0].uiIdrPicId);
  EXPECT_EQ(4, WelsEncoderEncodeParameterSets(e.context, nullptr));
  EXPECT_EQ(4, WelsEncoderEncodeParameterSets(nullptr, &out));

  if (!wels_test::HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  const auto sps = e.Trace("Sequence Parameter Set");
  ASSERT_EQ(1u, sps.size());
  EXPECT_EQ(39, wels_test::Field(sps[0], "pic_width_in_mbs_minus1"));
  EXPECT_EQ(29, wels_test::Field(sps[0], "pic_height_in_map_units_minus1"));
  const auto pps = e.Trace("Picture Parameter Set");
  ASSERT_EQ(1u, pps.size());
  // The PPS has to name the id the SPS was really written with, after any offset from the
  // strategy.
  EXPECT_EQ(wels_test::Field(sps[0], "seq_parameter_set_id"), wels_test::Field(pps[0], "seq_parameter_set_id"));
}

// Increasing ids: every IDR's parameter sets carry the next ids and move
// each layer's IDR picture id on.
TEST(ParamSetOutputTest, IdrParameterSetsOfIncreasingIds) {
  ParasetEncoder e(OneLayer());
  ASSERT_NE(nullptr, e.context);
  std::vector<uint8_t> stream;
  for (int idr = 0; idr < 3; ++idr) {
    e.StartFrame();
    // Read again for each IDR, because the writer itself changes the id.
    const uint16_t before = e.context->pSvcParam->sLayerInternals[0].uiIdrPicId;
    ASSERT_EQ(0, WelsWriteParasetLayer(e.context, 1, &e.layer, &e.layer_count, &e.bytes, videoFrameTypeIDR));
    EXPECT_EQ(1, e.layer_count);
    EXPECT_EQ((std::vector<int>{7, 8}), ParasetEncoder::Types(e.frame.sLayerInfo[0]));
    EXPECT_EQ(videoFrameTypeIDR, e.frame.sLayerInfo[0].eFrameType);
    // The sum is an int, so the cast makes it wrap like the 16-bit field: 65535 is followed by 0.
    EXPECT_EQ(static_cast<uint16_t>(before + 1), e.context->pSvcParam->sLayerInternals[0].uiIdrPicId);
    // The next description starts where this one ends.
    EXPECT_EQ(e.context->pFrameBs + e.bytes, e.layer->pBsBuf);
    // Two units were written, so the next description's lengths begin at the third entry.
    EXPECT_EQ(e.context->pOut->pNalLen + 2, e.layer->pNalLengthInByte);
    // Copied out now, because the next StartFrame rewinds the buffer and the next IDR overwrites
    // these bytes.
    stream.insert(stream.end(), e.context->pFrameBs, e.context->pFrameBs + e.bytes);
  }
  if (!wels_test::HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  const auto sps = ParasetEncoder::TraceBytes(stream, "Sequence Parameter Set");
  const auto pps = ParasetEncoder::TraceBytes(stream, "Picture Parameter Set");
  ASSERT_EQ(3u, sps.size());
  ASSERT_EQ(3u, pps.size());
  // The first IDR carries id 0, the second 1 and the third 2, for the SPS and the PPS alike.
  for (int64_t i = 0; i < 3; ++i) {
    EXPECT_EQ(i, wels_test::Field(sps[i], "seq_parameter_set_id"));
    EXPECT_EQ(i, wels_test::Field(pps[i], "pic_parameter_set_id"));
    EXPECT_EQ(i, wels_test::Field(pps[i], "seq_parameter_set_id"));
  }
}

TEST(ParamSetOutputTest, PpsInsertionWritesOnlyPpsAndLongTermRecoveryKeepsItsId) {
  ParasetEncoder e(OneLayer());
  ASSERT_NE(nullptr, e.context);
  std::vector<uint8_t> stream;
  // One encoder goes through the states in this order, since the ids carry over: state 0 writes id
  // 0, state 1 moves on to 1 and state 2 stays at 1.
  for (int32_t state : {0, 1, 2}) {
    e.context->iParasetState = state;
    e.StartFrame();
    ASSERT_EQ(0, WelsWriteParasetLayer(e.context, 1, &e.layer, &e.layer_count, &e.bytes, videoFrameTypeP));
    const std::vector<int> expected = state == 0 ? std::vector<int>{7, 8} : std::vector<int>{8};
    EXPECT_EQ(expected, ParasetEncoder::Types(e.frame.sLayerInfo[0]));
    // The SPS of the first round stays at the head of the stream, because the PPS units that
    // follow can be read only with the SPS they refer to.
    stream.insert(stream.end(), e.context->pFrameBs, e.context->pFrameBs + e.bytes);
  }
  if (!wels_test::HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  const auto pps = ParasetEncoder::TraceBytes(stream, "Picture Parameter Set");
  ASSERT_EQ(3u, pps.size());
  EXPECT_EQ(0, wels_test::Field(pps[0], "pic_parameter_set_id"));
  EXPECT_EQ(1, wels_test::Field(pps[1], "pic_parameter_set_id"));  // an insertion moves on
  EXPECT_EQ(1, wels_test::Field(pps[2], "pic_parameter_set_id"));  // a recovery keeps it
}

TEST(ParamSetOutputTest, SimulcastLayersGetTheirSpsAndPpsDescriptions) {
  ParasetEncoder e(TwoSimulcastLayers());
  ASSERT_NE(nullptr, e.context);
  e.StartFrame();
  // Both calls share one cursor: layer 0 fills descriptions 0 and 1, layer 1 fills 2 and 3. Even
  // indexes therefore hold an SPS and odd ones a PPS.
  for (int32_t d = 0; d < 2; ++d) {
    ASSERT_EQ(0, WelsWriteSimulcastParaset(e.context, d, &e.layer, &e.layer_count, &e.bytes, videoFrameTypeIDR));
  }
  ASSERT_EQ(4, e.layer_count);
  for (int32_t i = 0; i < 4; ++i) {
    const std::vector<int> expected = {i % 2 == 0 ? 7 : 8};
    EXPECT_EQ(expected, ParasetEncoder::Types(e.frame.sLayerInfo[i])) << i;
    EXPECT_EQ(0, e.frame.sLayerInfo[i].uiLayerType);
  }
  if (!wels_test::HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  const auto sps = e.Trace("Sequence Parameter Set");
  ASSERT_EQ(2u, sps.size());
  // 320 / 16 - 1 = 19 for the small layer and 640 / 16 - 1 = 39 for the large one, so the layers
  // come out in spatial order.
  EXPECT_EQ(19, wels_test::Field(sps[0], "pic_width_in_mbs_minus1"));
  EXPECT_EQ(39, wels_test::Field(sps[1], "pic_width_in_mbs_minus1"));
  // With equal ids the second SPS would replace the first in a decoder.
  EXPECT_NE(wels_test::Field(sps[0], "seq_parameter_set_id"), wels_test::Field(sps[1], "seq_parameter_set_id"));
}

TEST(ParamSetOutputTest, ListingStrategyWritesPerSpatialPicture) {
  SWelsSvcCodingParam p = OneLayer();
  // Set before the encoder is built, because the context is initialised from these parameters.
  p.eSpsPpsIdStrategy = SPS_LISTING;
  ParasetEncoder e(p);
  ASSERT_NE(nullptr, e.context);
  e.StartFrame();
  const uint16_t before = e.context->pSvcParam->sLayerInternals[0].uiIdrPicId;
  ASSERT_EQ(0, WriteSavcParaset(e.context, 1, &e.layer, &e.layer_count, &e.bytes, videoFrameTypeIDR));
  // One description for the SPS and one for the PPS, where WelsWriteParasetLayer puts both units
  // into one.
  ASSERT_EQ(2, e.layer_count);
  EXPECT_EQ(std::vector<int>{7}, ParasetEncoder::Types(e.frame.sLayerInfo[0]));
  EXPECT_EQ(std::vector<int>{8}, ParasetEncoder::Types(e.frame.sLayerInfo[1]));
  EXPECT_EQ(static_cast<uint16_t>(before + 1), e.context->pSvcParam->sLayerInternals[0].uiIdrPicId);
  // No spatial picture: nothing written.
  ASSERT_EQ(0, WriteSavcParaset(e.context, 0, &e.layer, &e.layer_count, &e.bytes, videoFrameTypeIDR));
  EXPECT_EQ(2, e.layer_count);
}

// The frame holds 128 descriptions: a writer past them refuses, writing nothing.
TEST(ParamSetOutputTest, FullFrameOutputRefusesMoreDescriptions) {
  ParasetEncoder e(TwoSimulcastLayers());
  ASSERT_NE(nullptr, e.context);
  e.StartFrame();
  // One description is left, but the simulcast writer needs two: 127 + 2 = 129 is over 128.
  e.layer_count = MAX_LAYER_NUM_OF_FRAME - 1;
  e.layer = &e.frame.sLayerInfo[MAX_LAYER_NUM_OF_FRAME - 1];
  // StartFrame aims only description 0, so the last one gets its pointers by hand.
  e.layer->pBsBuf = e.context->pFrameBs;
  e.layer->pNalLengthInByte = e.context->pOut->pNalLen;
  EXPECT_EQ(1, WelsWriteSimulcastParaset(e.context, 0, &e.layer, &e.layer_count, &e.bytes, videoFrameTypeIDR));
  EXPECT_TRUE(e.log.Has(WELS_LOG_ERROR, "WriteSavcParaset(), iLayerNum(129) > MAX_LAYER_NUM_OF_FRAME(128)!"))
      << e.log.Dump();
  // An untouched position shows that the count is checked before the SPS is encapsulated, so no
  // half-written pair remains.
  EXPECT_EQ(0, e.context->iFrameBsPos);
  // The last description can still be filled, and nothing is aimed past it.
  ASSERT_EQ(0, WelsWriteParasetLayer(e.context, 1, &e.layer, &e.layer_count, &e.bytes, videoFrameTypeP));
  // This writer needs a single description, and 127 + 1 = 128 still fits. The cursor then stays
  // where it is, as an entry 128 would lie outside the array.
  EXPECT_EQ(MAX_LAYER_NUM_OF_FRAME, e.layer_count);
  EXPECT_EQ(&e.frame.sLayerInfo[MAX_LAYER_NUM_OF_FRAME - 1], e.layer);
}

}  // namespace
}  // namespace wels
