#include "codec/encoder/t0_promotion.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/nal_encap.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/param_test_support.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/rc_state.h"
#include "codec/encoder/slice.h"

namespace wels {
namespace {

// One zero bit into a closed RBSP: the following bits move one place on and
// the trailing bits are made again, growing the unit when they must.
TEST(T0Promotion, ZeroBitInsertion) {
  struct Case {
    std::vector<uint8_t> rbsp;
    int32_t bit;
    std::vector<uint8_t> expected;
  } cases[] = {
      {{0xAB, 0x80}, 8, {0xAB, 0x40}},  // at the end of the data, on a byte boundary
      {{0xAB, 0x80}, 0, {0x55, 0xC0}},
      {{0xFF}, 3, {0xEF, 0x80}},        // the stop bit moves into a new byte
      {{0x12, 0x34, 0x80}, 12, {0x12, 0x32, 0x40}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> buffer = c.rbsp;
    buffer.resize(c.rbsp.size() + 1, 0);
    int32_t bytes = static_cast<int32_t>(c.rbsp.size());
    InsertZeroBitInRbsp(buffer.data(), &bytes, c.bit);
    EXPECT_EQ(c.expected, std::vector<uint8_t>(buffer.begin(), buffer.begin() + bytes)) << c.bit;
  }
}

// Under CABAC the bit takes the place of an alignment one, or the header
// grows by a byte of seven of them; the slice data's bytes stay as they are.
TEST(T0Promotion, ZeroBitInsertionBeforeCabacData) {
  struct Case {
    std::vector<uint8_t> rbsp;
    int32_t bit;
    int32_t header_bits;
    std::vector<uint8_t> expected;
  } cases[] = {
      {{0xAB, 0x3F, 0xC5, 0x80}, 4, 12, {0xA5, 0x9F, 0xC5, 0x80}},
      {{0xAB, 0xC5, 0x80}, 0, 8, {0x55, 0xFF, 0xC5, 0x80}},
      {{0xAB, 0xC5, 0x80}, 8, 8, {0xAB, 0x7F, 0xC5, 0x80}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> buffer = c.rbsp;
    buffer.resize(c.rbsp.size() + 1, 0);
    int32_t bytes = static_cast<int32_t>(c.rbsp.size());
    InsertZeroBitInCabacHeader(buffer.data(), &bytes, c.bit, c.header_bits);
    EXPECT_EQ(c.expected, std::vector<uint8_t>(buffer.begin(), buffer.begin() + bytes)) << c.bit;
  }
}

// Two threaded slices of a temporal-layer-2 P picture, each one unit in its
// own output with its raw copy, the picture four times its target.
class ThreadedFallbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    memset(&param_, 0, sizeof param_);
    param_.bSceneChangeT0 = true;
    param_.iRCMode = RC_BITRATE_MODE;
    memset(&context_, 0, sizeof context_);
    context_.sLogCtx = *log_.context();
    context_.pSvcParam = &param_;
    context_.pCurDqLayer = &layer_;
    context_.pWelsSvcRc = &rc_;
    context_.eSliceType = kSliceTypeP;
    context_.uiTemporalId = 2;
    context_.eNalRefIdc = 2;
    context_.iNumRef0 = 1;
    reference_.uiTemporalId = 0;
    context_.pRefList0[0] = &reference_;
    rc_.iTargetBits = 800;
    context_.iPrevT0TargetBits = 1000;
    context_.iPrevT0Bytes = 100;
    memset(&layer_, 0, sizeof layer_);
    for (int i = 0; i < 2; ++i) {
      memset(&slices_[i], 0, sizeof slices_[i]);
      SWelsSliceBs& bs = slices_[i].sSliceBs;
      raw_[i].assign(kBytes, static_cast<uint8_t>(0x40 + i));
      out_[i].assign(2 * kBytes, 0);
      bs.pBsRawNal = raw_[i].data();
      bs.iBsRawNalLen = kBytes;
      bs.pBs = out_[i].data();
      bs.uiSize = 2 * kBytes;
      bs.uiBsPos = kBytes + 5;
      bs.iNalIndex = 1;
      bs.iNalLen[0] = kBytes + 5;
      bs.sNalList[0] = {raw_[i].data(), kBytes, 0, 2, 1, 0};
      pointers_[i] = &slices_[i];
    }
    layer_.ppSliceInLayer = pointers_;
  }
  static constexpr int32_t kBytes = 100;  // of each slice: 1600 bits for a target of 800

 public:  // the cases below change them
  wels_test::LogRecorder log_;
  SWelsSvcCodingParam param_;
  sWelsEncCtx context_;
  SDqLayer layer_;
  SWelsSvcRc rc_{};
  SPicture reference_{};
  SSlice slices_[2];
  SSlice* pointers_[2];
  std::vector<uint8_t> raw_[2], out_[2];
};

TEST_F(ThreadedFallbackTest, RelabelsEverySliceOfAnOversizedUpperLayerPicture) {
  ASSERT_TRUE(ChangeToTemporalLayer0(&context_, 2)) << log_.Dump();
  EXPECT_TRUE(log_.AnyContains("changed t2 to t0"));
  EXPECT_EQ(0, context_.uiTemporalId);
  EXPECT_EQ(3, context_.eNalRefIdc);
  for (int i = 0; i < 2; ++i) {
    const SWelsSliceBs& bs = slices_[i].sSliceBs;
    EXPECT_EQ(3, bs.sNalList[0].uiNalRefIdc);
    EXPECT_EQ(bs.iNalLen[0], bs.uiBsPos);
    ASSERT_GT(bs.uiBsPos, 5);
    EXPECT_EQ(0x61, out_[i][4]) << "nal_ref_idc 3, type 1 after the start code";
  }
}

// Never for an intra picture, layer 0, another rate-control mode, a
// reference above layer 0, a prefixed slice, or a picture within its
// target; the slices stay as they were.
TEST_F(ThreadedFallbackTest, LeavesOtherPicturesAlone) {
  const struct {
    const char* name;
    void (*change)(ThreadedFallbackTest*);
  } cases[] = {
      {"intra", [](ThreadedFallbackTest* t) { t->context_.eSliceType = kSliceTypeI; }},
      {"layer 0", [](ThreadedFallbackTest* t) { t->context_.uiTemporalId = 0; }},
      {"quality mode", [](ThreadedFallbackTest* t) { t->param_.iRCMode = RC_QUALITY_MODE; }},
      {"reference in layer 1", [](ThreadedFallbackTest* t) { t->reference_.uiTemporalId = 1; }},
      {"prefixed", [](ThreadedFallbackTest* t) { t->slices_[1].sSliceBs.iNalIndex = 2; }},
      {"target above the last layer-0 one", [](ThreadedFallbackTest* t) { t->rc_.iTargetBits = 1200; }},
      {"no larger than the last layer-0 one", [](ThreadedFallbackTest* t) { t->context_.iPrevT0Bytes = 2 * (kBytes + 5); }},
      {"within 1.5 times the target",
       [](ThreadedFallbackTest* t) {
         t->context_.iPrevT0TargetBits = 20000;
         t->rc_.iTargetBits = 8000;
       }},
  };
  for (const auto& c : cases) {
    SetUp();
    c.change(this);
    EXPECT_FALSE(ChangeToTemporalLayer0(&context_, 2)) << c.name;
    EXPECT_EQ(2, context_.eNalRefIdc) << c.name;
    EXPECT_EQ(kBytes + 5, slices_[0].sSliceBs.uiBsPos) << c.name;
  }
  EXPECT_TRUE(log_.AnyContains("pSliceBs->iNalIndex = 2, >1, cannot be changed to t0"));
}

}  // namespace
}  // namespace wels
