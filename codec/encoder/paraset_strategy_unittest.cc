// Parameter-set id strategies: their classes and counts, the ids they hand
// out as ffmpeg's trace_headers reads them, and listing across
// re-configurations the way encoder initialisation drives it.

#include "codec/encoder/paraset_strategy.h"

#include <cxxabi.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "codec/encoder/encoder_context.h"
#include "codec/encoder/param_set_test_support.h"
#include "codec/encoder/param_test_support.h"

namespace wels {
namespace {

using wels_test::AnnexBStream;
using wels_test::Field;
using wels_test::Rbsp;

// typeid on a reference to a polymorphic type yields the class of the object itself, so this tells
// which class the factory made. A name that cannot be demangled comes back as an empty string.
std::string ClassName(const IWelsParametersetStrategy& strategy) {
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(strategy).name(), nullptr, nullptr, &status);
  const std::string out = name != nullptr ? name : "";
  // The demangler allocates its result with malloc, so it is released with free, which also
  // accepts null.
  free(name);
  return out;
}

// Runs through the values 0 to 7, so that 4, 5 and 7, which name no strategy, are seen to give
// constant ids.
TEST(CreateParametersetStrategy, ClassesAndCountsOfEveryValue) {
  struct Case {
    int32_t value;
    const char* name;
    int32_t sps, subset, pps;  // one layer
    int32_t index_written;     // for SPS 5
  } cases[] = {
      {0, "wels::CWelsParametersetIdConstant", 1, 0, 2, 0},
      {1, "wels::CWelsParametersetIdIncreasing", 1, 0, 2, 0},
      {2, "wels::CWelsParametersetSpsListing", 32, 32, 1, 5},
      {3, "wels::CWelsParametersetSpsListingPpsIncreasing", 32, 32, 1, 5},
      {4, "wels::CWelsParametersetIdConstant", 1, 0, 2, 0},
      {5, "wels::CWelsParametersetIdConstant", 1, 0, 2, 0},
      {6, "wels::CWelsParametersetSpsPpsListing", 32, 32, 57, 5},
      {7, "wels::CWelsParametersetIdConstant", 1, 0, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::unique_ptr<IWelsParametersetStrategy> strategy(CreateParametersetStrategy(c.value, false, 1));
    ASSERT_NE(nullptr, strategy);
    EXPECT_EQ(c.name, ClassName(*strategy));
    EXPECT_EQ(c.sps, strategy->SpsCountNeeded());
    EXPECT_EQ(c.subset, strategy->SubsetSpsCountNeeded());
    EXPECT_EQ(c.pps, strategy->PpsCountNeeded());
    // Checked against the table, not against the three methods, so a wrong sum cannot hide behind
    // a wrong count.
    EXPECT_EQ(c.sps + c.subset + c.pps, strategy->TotalParamSetCount());
    EXPECT_EQ(c.index_written, strategy->SpsIndexToWrite(5));
  }
  // Two scalable layers share one SPS, add one subset SPS for the upper layer and need 2 + 1 PPS.
  std::unique_ptr<IWelsParametersetStrategy> layers(CreateParametersetStrategy(CONSTANT_ID, false, 2));
  EXPECT_EQ(1, layers->SpsCountNeeded());
  EXPECT_EQ(1, layers->SubsetSpsCountNeeded());
  EXPECT_EQ(3, layers->PpsCountNeeded());
  // As simulcast the same two layers are two streams: 2 x 1 SPS, no subset SPS and 2 x 3 PPS.
  std::unique_ptr<IWelsParametersetStrategy> simulcast(CreateParametersetStrategy(CONSTANT_ID, true, 2));
  EXPECT_EQ(2, simulcast->SpsCountNeeded());
  EXPECT_EQ(0, simulcast->SubsetSpsCountNeeded());
  EXPECT_EQ(6, simulcast->PpsCountNeeded());
}

TEST(CreateParametersetStrategy, ListingWithScalableLayersFallsBackToConstantIds) {
  wels_test::LogRecorder log;
  SWelsSvcCodingParam param = wels_test::DefaultCodingParam();
  param.eSpsPpsIdStrategy = SPS_LISTING;
  param.iSpatialLayerNum = 2;
  std::unique_ptr<IWelsParametersetStrategy> listing(CreateParametersetStrategy(SPS_LISTING, false, 2));
  // The object was made for listing and remains so; what the refusal changes is the value in
  // param.
  EXPECT_FALSE(listing->AcceptLayerCount(log.context(), &param));
  EXPECT_EQ(CONSTANT_ID, param.eSpsPpsIdStrategy);
  EXPECT_TRUE(log.Has(WELS_LOG_WARNING,
                      "ParamValidationExt(), eSpsPpsIdStrategy setting (2) with multiple svc SpatialLayers (2) not "
                      "supported! eSpsPpsIdStrategy adjusted to CONSTANT_ID"))
      << log.Dump();
  // The layer count is still 2. The simulcast flag alone turns the answer round, as the strategy
  // value in param plays no part in the decision.
  param.bSimulcastAVC = true;
  EXPECT_TRUE(listing->AcceptLayerCount(log.context(), &param));
}

// One encoder's parameter-set records and the initialisation steps that use
// the strategy, re-run for every configuration with what the last one saved.
class ParamSetEncoder {
 public:
  explicit ParamSetEncoder(int32_t strategy) : strategy_value_(strategy) {
    param_ = wels_test::DefaultCodingParam(320, 240);
    param_.eSpsPpsIdStrategy = strategy;
    param_.iMaxNumRefFrame = 1;
    memset(&context_, 0, sizeof(context_));
    // The context points into this very object, so the object has to stay where it is; the
    // unique_ptr member already rules out copying.
    context_.pSvcParam = &param_;
  }
  ~ParamSetEncoder() { FreeRecords(); }

  // Initialisation with a new size; 0, or 2 when the strategy has no record.
  int32_t Configure(int width, int height, bool transform_8x8 = false, int32_t chroma_offset = 0) {
    // The old strategy must save before the pointers are cleared and the vectors refilled, because
    // the listing strategies copy records out of the context. The first call has nothing to save.
    if (strategy_ != nullptr) {
      strategy_->SaveState(&ids_, &pps_table_, &context_, &saved_);
      have_saved_ = true;
    }
    FreeRecords();
    strategy_.reset(CreateParametersetStrategy(strategy_value_, false, 1));
    param_.sSpatialLayers[0].iVideoWidth = param_.sLayerInternals[0].iActualWidth = width;
    param_.sSpatialLayers[0].iVideoHeight = param_.sLayerInternals[0].iActualHeight = height;
    param_.sSpatialLayers[0].uiLevelIdc = 0;
    // Records of exactly the counts needed, so that ASan sees any write past them.
    sps_.assign(strategy_->SpsCountNeeded(), SeqParamSet());
    subset_.assign(strategy_->SubsetSpsCountNeeded(), SubsetSeqParamSet());
    pps_.assign(strategy_->PpsCountNeeded(), PicParamSet());
    context_.pSpsArray = sps_.data();
    // An empty subset list is passed as null, the form that SaveState and RestoreSpsLists test
    // for.
    context_.pSubsetArray = subset_.empty() ? nullptr : subset_.data();
    context_.pPPSArray = pps_.data();
    context_.iSpsCount = context_.iSubsetSpsCount = context_.iPpsCount = 0;

    // The listing values 2, 3 and 6 share the bit of SPS_LISTING, which is 2; 0 and 1 lack it and
    // get no saved lists.
    const bool listing = (strategy_value_ & SPS_LISTING) != 0;
    // Has to come before SetupSps, which searches the restored records for the new configuration.
    strategy_->RestoreLists(have_saved_ && listing ? &saved_ : nullptr, context_.pSpsArray, context_.pSubsetArray,
                            context_.pPPSArray);
    SeqParamSet* sps = nullptr;
    SubsetSeqParamSet* subset = nullptr;
    // Layer 0 of 1, as a plain SPS; the proposed index 0 matters only to strategies that do not
    // list.
    sps_index_ = strategy_->SetupSps(&context_, false, 0, 1, 0, &sps, &subset, false);
    if (sps_index_ < 0) return 2;
    // Counts the one SPS just set up. PublishCounts below replaces this with the list length in a
    // listing strategy and leaves it alone otherwise.
    ++context_.iSpsCount;
    pps_index_ = strategy_->SetupPps(&context_, static_cast<uint32_t>(sps_index_), sps, subset, 0, true, false,
                                     false, transform_8x8, chroma_offset);
    if (pps_index_ < 0) return 2;
    ++context_.iPpsCount;
    strategy_->PublishCounts(&context_);
    // The new strategy starts with zeroed ids; this makes it continue from the old ones. SetupSps
    // and SetupPps do not read the ids, so doing it last loses nothing.
    if (have_saved_ && strategy_value_ != CONSTANT_ID) strategy_->RestoreState(&ids_, &pps_table_);
    return 0;
  }

  // The parameter sets of one IDR picture as the parameter-set output
  // writes them: every SPS, then every PPS, each after its id moved on.
  void WriteParameterSets(AnnexBStream* stream) {
    for (int32_t i = 0; i < context_.iSpsCount; ++i) {
      // Moves the offset first, since the writer below adds it to the record's id; the other way
      // round the SPS would carry the id of the previous write.
      strategy_->AdvanceId(i, PARA_SET_TYPE_AVCSPS);
      const SeqParamSet* sps = &context_.pSpsArray[strategy_->SpsIndexToWrite(i)];
      int32_t* deltas = strategy_->IdDeltaTable(PARA_SET_TYPE_AVCSPS);
      // In H.264, NAL unit type 7 is an SPS and type 8, used below, a PPS.
      stream->Add(7, Rbsp([&](SBsWriter* bs) { WriteSeqParamSetRbsp(sps, bs, deltas); }));
    }
    // Starts after all SPS are written, so the SPS offset a PPS looks up is the one its SPS just
    // went out with.
    for (int32_t i = 0; i < context_.iPpsCount; ++i) {
      strategy_->AdvanceId(i, PARA_SET_TYPE_PPS);
      stream->Add(8, PpsRbsp(i));
    }
  }
  // Leaves the ids alone, so a test can read a PPS as it stands without using up an id.
  std::vector<uint8_t> PpsRbsp(int32_t index) {
    return Rbsp([&](SBsWriter* bs) { WritePicParamSetRbsp(&context_.pPPSArray[index], bs, strategy_.get()); });
  }

  IWelsParametersetStrategy* strategy() { return strategy_.get(); }
  sWelsEncCtx* context() { return &context_; }
  int32_t sps_index() const { return sps_index_; }
  int32_t pps_index() const { return pps_index_; }

 private:
  // Clears only the context's pointers; the memory belongs to the vectors, which Configure
  // refills.
  void FreeRecords() {
    context_.pSpsArray = nullptr;
    context_.pSubsetArray = nullptr;
    context_.pPPSArray = nullptr;
  }

  const int32_t strategy_value_;
  SWelsSvcCodingParam param_;
  sWelsEncCtx context_;
  std::unique_ptr<IWelsParametersetStrategy> strategy_;
  std::vector<SeqParamSet> sps_;
  std::vector<SubsetSeqParamSet> subset_;
  std::vector<PicParamSet> pps_;
  // This and the next three members outlive each strategy object and carry its state from one
  // Configure call to the next.
  SParaSetIdState ids_ = {};
  PpsIdTable pps_table_ = {};
  SavedParamSetLists saved_ = {};
  bool have_saved_ = false;
  int32_t sps_index_ = -1, pps_index_ = -1;
};

// Sixty pictures pass both wrap points, 32 for SPS ids and 57 for PPS ids.
TEST(IncreasingIds, SixtyIdrPicturesInTraceHeaders) {
  if (!wels_test::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg missing";
  ParamSetEncoder encoder(INCREASING_ID);
  ASSERT_EQ(0, encoder.Configure(320, 240));
  AnnexBStream stream;
  for (int idr = 0; idr < 60; ++idr) {
    // A new size means a new strategy object. Picture 40 must still get SPS id 40 % 32 = 8 and PPS
    // id 40, which it does only if the next ids were carried over.
    if (idr == 40) ASSERT_EQ(0, encoder.Configure(640, 480));  // the ids go on
    encoder.WriteParameterSets(&stream);
  }
  const std::vector<wels_test::TraceSection> sps = stream.Trace("Sequence Parameter Set");
  const std::vector<wels_test::TraceSection> pps = stream.Trace("Picture Parameter Set");
  ASSERT_EQ(60u, sps.size());
  ASSERT_EQ(60u, pps.size());
  for (int idr = 0; idr < 60; ++idr) {
    SCOPED_TRACE(idr);
    EXPECT_EQ(idr % 32, Field(sps[idr], "seq_parameter_set_id"));  // the 33rd SPS is id 0 again
    EXPECT_EQ(idr % 57, Field(pps[idr], "pic_parameter_set_id"));  // the 58th PPS is id 0 again
    EXPECT_EQ(idr % 32, Field(pps[idr], "seq_parameter_set_id"));  // the SPS id last handed out
    // Widths in macroblocks minus one: 320 / 16 - 1 = 19 and 640 / 16 - 1 = 39.
    EXPECT_EQ(idr < 40 ? 19 : 39, Field(sps[idr], "pic_width_in_mbs_minus1"));
  }
}

TEST(SpsListing, SizeSeenBeforeKeepsItsIdAndThe33rdClearsTheList) {
  ParamSetEncoder encoder(SPS_LISTING);
  AnnexBStream stream;
  ASSERT_EQ(0, encoder.Configure(320, 240));
  EXPECT_EQ(0, encoder.sps_index());
  encoder.WriteParameterSets(&stream);
  ASSERT_EQ(0, encoder.Configure(640, 480));
  EXPECT_EQ(1, encoder.sps_index());
  encoder.WriteParameterSets(&stream);  // moving the ids on keeps the list
  // The first size again: the search finds record 0, while the list keeps both entries, so the
  // count below stays 2.
  ASSERT_EQ(0, encoder.Configure(320, 240));
  EXPECT_EQ(0, encoder.sps_index());
  EXPECT_EQ(2, encoder.context()->iSpsCount);
  EXPECT_EQ(0, encoder.strategy()->IdDeltaTable(PARA_SET_TYPE_AVCSPS)[0]);  // written as id 0

  // Thirty more sizes fill the list; the 33rd distinct SPS starts it again.
  for (int k = 0; k < 30; ++k) {
    // Widths 16 to 480 at height 32 match neither earlier size nor each other, so each takes a new
    // record, from index 2 up to 31.
    ASSERT_EQ(0, encoder.Configure(16 * (k + 1), 32));
    EXPECT_EQ(k + 2, encoder.sps_index());
  }
  EXPECT_EQ(32, encoder.context()->iSpsCount);
  // Nothing matches and index 32 is past the end, so the list is cleared and this size becomes its
  // only entry.
  ASSERT_EQ(0, encoder.Configure(1280, 720));
  EXPECT_EQ(0, encoder.sps_index());
  EXPECT_EQ(1, encoder.context()->iSpsCount);
  // 1280 / 16 = 80 macroblocks, which shows that record 0 now holds the new size and not the old
  // 320x240.
  EXPECT_EQ(80, encoder.context()->pSpsArray[0].iMbWidth);
}

TEST(SpsPpsListing, EveryIdrCycleNamesItsOwnPps) {
  ParamSetEncoder encoder(SPS_PPS_LISTING);
  ASSERT_EQ(0, encoder.Configure(320, 240));
  IWelsParametersetStrategy* strategy = encoder.strategy();
  // Configure does not expand the list; until this call the table is all zero and every cycle
  // would name PPS 0.
  strategy->ExpandPpsList(encoder.context());
  ASSERT_EQ(57, encoder.context()->iPpsCount);
  for (int32_t cycle = 0; cycle < 57; ++cycle) {
    strategy->AdvanceId(0, PARA_SET_TYPE_PPS);  // as before each write: the cycle table stays
    const int32_t index = strategy->PpsIndexForIdr(0, cycle);
    ASSERT_EQ(cycle, index);
    SBitStringAux bs;
    ASSERT_EQ(0, wels_test::StartRbspReader(encoder.PpsRbsp(index), &bs));
    SSps sps;
    memset(&sps, 0, sizeof(sps));
    // Only id 0 has an SPS and the other entries are null, which suffices because every copy keeps
    // the SPS reference of the first PPS.
    const SSps* sps_of_id[32] = {&sps};
    SPps read;
    ASSERT_EQ(0, ParsePpsFields(nullptr, &bs, sps_of_id, false, &read));
    EXPECT_EQ(static_cast<uint32_t>(cycle), read.iPpsId);
    EXPECT_EQ(0u, read.iSpsId);
  }
  // With every PPS listed no new SPS can be had.
  EXPECT_FALSE(strategy->HasRoomForNewSps());
  // The saved list takes all 57 PPS along. The new size matches no listed SPS and there is no room
  // for another, so SetupSps gives -1 and Configure returns 2.
  EXPECT_EQ(2, encoder.Configure(640, 480));
}

// All three calls use one size and so one SPS; the PPS index changes through the transform flag
// alone.
TEST(SpsPpsListing, PpsOfTheOtherTransformFlagIsNotReused) {
  ParamSetEncoder encoder(SPS_PPS_LISTING);
  ASSERT_EQ(0, encoder.Configure(320, 240, false));
  EXPECT_EQ(0, encoder.pps_index());
  ASSERT_EQ(0, encoder.Configure(320, 240, true));
  EXPECT_EQ(1, encoder.pps_index());
  EXPECT_TRUE(encoder.context()->pPPSArray[1].bTransform8x8Mode);
  // The first PPS is still listed after the second was added, so going back finds it instead of
  // adding a third.
  ASSERT_EQ(0, encoder.Configure(320, 240, false));
  EXPECT_EQ(0, encoder.pps_index());
}

TEST(SpsPpsListing, A58thDistinctPpsFailsTheInitialisation) {
  ParamSetEncoder encoder(SPS_PPS_LISTING);
  // 57 chroma offsets give 57 distinct PPS, each listed by a re-configuration.
  for (int32_t offset = -28; offset <= 28; ++offset) {
    // Offset -28 takes index 0, offset 0 takes 28 and offset 28 takes 56, the last record.
    ASSERT_EQ(0, encoder.Configure(320, 240, false, offset));
    EXPECT_EQ(offset + 28, encoder.pps_index());
  }
  // The SPS is found again, so it is the PPS that fails: no listed one has the transform flag set,
  // and no record is left.
  EXPECT_EQ(2, encoder.Configure(320, 240, true, 0));  // no 58th record
  ASSERT_EQ(0, encoder.Configure(320, 240, false, 0));  // a listed one is still found
  EXPECT_EQ(28, encoder.pps_index());
}

// Each size adds one SPS and one PPS, so only 32 of the 57 PPS are in use and room is not the
// obstacle. The 33rd size fails because this strategy refuses to clear its SPS list, where plain
// SPS listing would start again at index 0.
TEST(SpsPpsListing, ListCannotStartAgainAfter32Sps) {
  ParamSetEncoder encoder(SPS_PPS_LISTING);
  for (int k = 0; k < 32; ++k) ASSERT_EQ(0, encoder.Configure(16 * (k + 1), 32));
  EXPECT_EQ(2, encoder.Configure(1280, 720));
}

}  // namespace
}  // namespace wels
