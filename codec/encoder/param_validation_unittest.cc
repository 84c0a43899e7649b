/*
 * Checks the validation of coding parameter records by its return code, the fields it corrects in
 * place and the lines it logs. A result of 0 means the record was accepted, perhaps after
 * corrections, while 2 and 16 are refusals. One table of cases drives two tests: the first
 * compares the outcome of each rule, the second validates the accepted records again to show that
 * they are stable. Each run starts from a fresh default record and a fresh log, so no case depends
 * on another. Two more tests cover complete camera records and the slice count derived from the
 * processors, the latter partly in a child process.
 */
#include "codec/encoder/param_validation.h"

#include <sched.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/encoder/param_test_support.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::DefaultCodingParam;
using wels_test::LogRecorder;

// Returns a reference into the record, so case setters write through it and later reads see what
// the validation corrected.
SSliceArgument& Slices(SWelsSvcCodingParam& p, int layer = 0) { return p.sSpatialLayers[layer].sSliceArgument; }

// Copies just the first uiSliceNum entries, so one comparison checks both the slice count and the
// sizes, and leftovers further on in the array are ignored.
std::vector<int> SliceCounts(const SSliceArgument& a) {
  return std::vector<int>(a.uiSliceMbNum, a.uiSliceMbNum + a.uiSliceNum);
}

// Makes the record's layer the upper of two, under a 320 x 240 layer.
void AddLowerLayer(SWelsSvcCodingParam& p) {
  p.iSpatialLayerNum = 2;
  // The copy has to come before layer 0 shrinks, or the upper layer would be 320 x 240 as well.
  // The bitrates set below add up to 1000000, the default record's total, so the rule on the sum
  // of the layers still holds.
  p.sSpatialLayers[1] = p.sSpatialLayers[0];
  p.sLayerInternals[1] = p.sLayerInternals[0];
  p.sSpatialLayers[0].iVideoWidth = 320;
  p.sSpatialLayers[0].iVideoHeight = 240;
  p.sSpatialLayers[0].iSpatialBitrate = 300000;
  p.sSpatialLayers[1].iSpatialBitrate = 700000;
}

struct Case {
  // Shown through SCOPED_TRACE when an expectation fails, so it should tell the cases apart.
  const char* name;
  // Called without a null check, so each case has to supply it.
  std::function<void(SWelsSvcCodingParam&)> set;
  int32_t result;
  // May be null when the return code is all that matters. It also runs for refused records, where
  // it mostly looks at the log.
  std::function<void(const SWelsSvcCodingParam&, const LogRecorder&)> check;
};

// The rules' cases, each on the default camera record at 640 x 480.
const std::vector<Case>& Cases() {
  // Built on the first call and then shared by both tests that walk it. It stays const; what a
  // case changes is the record passed to it.
  static const std::vector<Case> kCases = {
      {"single layer without size takes the picture size",
       [](SWelsSvcCodingParam& p) { p.sSpatialLayers[0].iVideoWidth = p.sSpatialLayers[0].iVideoHeight = 0; }, 0,
       [](const SWelsSvcCodingParam& p, const LogRecorder& log) {
         EXPECT_EQ(640, p.sSpatialLayers[0].iVideoWidth);
         EXPECT_EQ(480, p.sSpatialLayers[0].iVideoHeight);
         EXPECT_TRUE(log.Has(WELS_LOG_DEBUG,
                             "ParamValidationExt(), layer resolution is not set, set to general resolution 640 x 480"));
       }},
      {"two layers without size fail",
       [](SWelsSvcCodingParam& p) {
         // The picture size is filled in for a lone layer. With two layers, layer 0 keeps 0 x 0
         // and fails the size check.
         p.iSpatialLayerNum = 2;
         p.sSpatialLayers[0].iVideoWidth = p.sSpatialLayers[0].iVideoHeight = 0;
       },
       2,
       [](const SWelsSvcCodingParam&, const LogRecorder& log) {
         EXPECT_TRUE(log.Has(WELS_LOG_ERROR,
                             "ParamValidationExt(), width > 0, height > 0, width * height <= 9437184, invalid 0 x 0 in "
                             "dependency layer settings!"));
       }},
      {"1080 lines are not whole macroblocks",
       [](SWelsSvcCodingParam& p) {
         p.sSpatialLayers[0].iVideoWidth = 1920;
         // 1080 is 67 * 16 + 8, so half a macroblock row is left over. The next case uses 1088,
         // which is 68 * 16.
         p.sSpatialLayers[0].iVideoHeight = 1080;
       },
       2,
       [](const SWelsSvcCodingParam&, const LogRecorder& log) {
         EXPECT_TRUE(log.Has(WELS_LOG_ERROR,
                             "ParamValidationExt(), in layer #0 iWidth x iHeight(1920 x 1080) both should be multiple "
                             "of 16, can not support with arbitrary size currently!"));
       }},
      {"1088 lines pass",
       [](SWelsSvcCodingParam& p) {
         p.sSpatialLayers[0].iVideoWidth = 1920;
         p.sSpatialLayers[0].iVideoHeight = 1088;
       },
       0, nullptr},
      {"4096 x 2304 is the largest picture",
       [](SWelsSvcCodingParam& p) {
         p.sSpatialLayers[0].iVideoWidth = 4096;
         // 4096 * 2304 is 9437184, exactly the limit, which is still allowed.
         p.sSpatialLayers[0].iVideoHeight = 2304;
       },
       0, nullptr},
      {"4112 x 2304 is refused",
       [](SWelsSvcCodingParam& p) {
         // 4112 is 257 * 16, so the multiple-of-16 rule is met and the area alone refuses it: 4112
         // * 2304 is 9474048.
         p.sSpatialLayers[0].iVideoWidth = 4112;
         p.sSpatialLayers[0].iVideoHeight = 2304;
       },
       2,
       [](const SWelsSvcCodingParam&, const LogRecorder& log) {
         EXPECT_TRUE(log.AnyContains("invalid 4112 x 2304 in dependency layer settings!"));
       }},
      {"a product that wraps 32 bits is refused",
       [](SWelsSvcCodingParam& p) {
         // 65536 * 65536 is 2^32, which is 0 in 32 bits and would slip under the area limit. Both
         // sides are positive multiples of 16, so no other size rule would catch it.
         p.sSpatialLayers[0].iVideoWidth = 65536;
         p.sSpatialLayers[0].iVideoHeight = 65536;
       },
       2, nullptr},
      {"one macroblock is a single slice, silently",
       [](SWelsSvcCodingParam& p) {
         // 16 x 16 is one macroblock, which four slices cannot share. The mode falls back to a
         // single slice and the budget is cleared.
         p.sSpatialLayers[0].iVideoWidth = p.sSpatialLayers[0].iVideoHeight = 16;
         Slices(p).uiSliceMode = SM_FIXEDSLCNUM_SLICE;
         Slices(p).uiSliceNum = 4;
       },
       0,
       [](const SWelsSvcCodingParam& p, const LogRecorder& log) {
         EXPECT_EQ(SM_SINGLE_SLICE, p.sSpatialLayers[0].sSliceArgument.uiSliceMode);
         EXPECT_EQ(1, p.sSpatialLayers[0].sSliceArgument.uiSliceNum);
         EXPECT_EQ(0, p.sSpatialLayers[0].sSliceArgument.uiSliceSizeConstraint);
         // This correction is meant to be quiet, unlike the other slice corrections, whose log
         // lines contain this word.
         EXPECT_FALSE(log.AnyContains("Slice")) << log.Dump();
       }},
      {"rate control keeps fixed slices to row groups",
       [](SWelsSvcCodingParam& p) {
         Slices(p).uiSliceMode = SM_FIXEDSLCNUM_SLICE;
         // 640 x 480 is 40 x 30 macroblocks, 1200 in all, and a group of four rows holds 160.
         // Eight slices of at least one group would need 1280, so the count becomes six: five
         // slices of 160 and a last one with the remaining 400.
         Slices(p).uiSliceNum = 8;
       },
       0,
       [](const SWelsSvcCodingParam& p, const LogRecorder& log) {
         EXPECT_EQ((std::vector<int>{160, 160, 160, 160, 160, 400}), SliceCounts(p.sSpatialLayers[0].sSliceArgument));
         EXPECT_TRUE(log.Has(WELS_LOG_WARNING,
                             "SliceArgumentValidationFixedSliceMode(), unsupported setting with Resolution and "
                             "uiSliceNum combination under RC on! So uiSliceNum is changed to 6!"));
       }},
      {"fixed slices without rate control share evenly",
       [](SWelsSvcCodingParam& p) {
         p.iRCMode = RC_OFF_MODE;
         Slices(p).uiSliceMode = SM_FIXEDSLCNUM_SLICE;
         // Without rate control there are no row groups to respect. 1200 / 7 is 171 with 3 left
         // over, and the last slice takes them: 171 + 3 = 174.
         Slices(p).uiSliceNum = 7;
       },
       0,
       [](const SWelsSvcCodingParam& p, const LogRecorder&) {
         EXPECT_EQ((std::vector<int>{171, 171, 171, 171, 171, 171, 174}),
                   SliceCounts(p.sSpatialLayers[0].sSliceArgument));
       }},
      {"rate control cannot cut 1 x 3 row groups",
       [](SWelsSvcCodingParam& p) {
         p.sSpatialLayers[0].iVideoWidth = 1024;
         // 64 lines are four macroblock rows, a single row group, so three slices shrink to one.
         // Here that is refused, not turned into single-slice mode.
         p.sSpatialLayers[0].iVideoHeight = 64;
         Slices(p).uiSliceMode = SM_FIXEDSLCNUM_SLICE;
         Slices(p).uiSliceNum = 3;
       },
       2,
       [](const SWelsSvcCodingParam&, const LogRecorder& log) {
         EXPECT_TRUE(log.Has(WELS_LOG_ERROR,
                             "SliceArgumentValidationFixedSliceMode(), unsupported setting with Resolution and "
                             "uiSliceNum (1) combination  under RC on! Consider setting single slice with this "
                             "resolution!"))
             << log.Dump();
       }},
      {"one raster slice per row, more rows than slices",
       [](SWelsSvcCodingParam& p) {
         p.sSpatialLayers[0].iVideoWidth = 1920;
         p.sSpatialLayers[0].iVideoHeight = 1088;
         // The slice list is left unset, which asks for one slice per macroblock row. 1088 / 16
         // gives 68 rows, above the maximum of 35 slices.
         Slices(p).uiSliceMode = SM_RASTER_SLICE;
       },
       2,
       [](const SWelsSvcCodingParam&, const LogRecorder& log) {
         EXPECT_TRUE(log.Has(WELS_LOG_ERROR,
                             "ParamValidationExt(), invalid uiSliceNum (68) settings more than MAX(35)!"));
       }},
      {"one raster slice per row",
       [](SWelsSvcCodingParam& p) { Slices(p).uiSliceMode = SM_RASTER_SLICE; }, 0,
       [](const SWelsSvcCodingParam& p, const LogRecorder& log) {
         // 480 / 16 gives 30 rows, within the maximum of 35, and each slice is one row of 40
         // macroblocks.
         EXPECT_EQ(std::vector<int>(30, 40), SliceCounts(p.sSpatialLayers[0].sSliceArgument));
         // Logged at error level although the result is 0, so an error line does not by itself
         // mean that the record was refused.
         EXPECT_TRUE(log.Has(WELS_LOG_ERROR, "ParamValidationExt(), WARNING: GOM based RC do not support SM_RASTER_SLICE!"));
       }},
      {"a raster list is completed",
       [](SWelsSvcCodingParam& p) {
         Slices(p).uiSliceMode = SM_RASTER_SLICE;
         // The two entries cover 1000 of the 1200 macroblocks. The validation adds a third slice
         // with the remaining 200 and sets the count, which this case leaves alone.
         Slices(p).uiSliceMbNum[0] = 500;
         Slices(p).uiSliceMbNum[1] = 500;
       },
       0,
       [](const SWelsSvcCodingParam& p, const LogRecorder&) {
         EXPECT_EQ((std::vector<int>{500, 500, 200}), SliceCounts(p.sSpatialLayers[0].sSliceArgument));
       }},
      {"a raster list of one slice is a single slice",
       [](SWelsSvcCodingParam& p) {
         Slices(p).uiSliceMode = SM_RASTER_SLICE;
         // 5000 is more than the picture's 1200 macroblocks, so the first slice already covers
         // everything.
         Slices(p).uiSliceMbNum[0] = 5000;
       },
       0,
       [](const SWelsSvcCodingParam& p, const LogRecorder& log) {
         EXPECT_EQ(SM_SINGLE_SLICE, p.sSpatialLayers[0].sSliceArgument.uiSliceMode);
         EXPECT_TRUE(log.Has(WELS_LOG_WARNING,
                             "ParamValidationExt(), pSlice setting for SM_RASTER_SLICE now turn to SM_SINGLE_SLICE!"));
       }},
      {"size-limited slices take the NAL size limit",
       [](SWelsSvcCodingParam& p) {
         Slices(p).uiSliceMode = SM_SIZELIMITED_SLICE;
         p.uiMaxNalSize = 1200;
       },
       0,
       [](const SWelsSvcCodingParam& p, const LogRecorder& log) {
         // The allowance of 20 comes off twice here: once when the NAL limit replaces the larger
         // budget of 1500, and once as in every size-limited pass. That gives 1200 - 20 - 20.
         EXPECT_EQ(1160, p.sSpatialLayers[0].sSliceArgument.uiSliceSizeConstraint);
         EXPECT_TRUE(log.Has(WELS_LOG_WARNING,
                             "ParamValidationExt(), slice mode = SM_SIZELIMITED_SLICE, uiSliceSizeConstraint = 1500 "
                             ",uiMaxNalsize = 1200, will take uiMaxNalsize!"));
       }},
      {"size-limited slices below a macroblock's size",
       [](SWelsSvcCodingParam& p) {
         Slices(p).uiSliceMode = SM_SIZELIMITED_SLICE;
         Slices(p).uiSliceSizeConstraint = 400;
       },
       2, nullptr},
      {"a NAL size limit below a macroblock and its header",
       [](SWelsSvcCodingParam& p) {
         Slices(p).uiSliceMode = SM_SIZELIMITED_SLICE;
         // Less the header allowance of 20, this leaves 399, and the case above shows that even a
         // budget of 400 is refused.
         p.uiMaxNalSize = 419;
       },
       2, nullptr},
      {"a NAL size limit warns other slice modes",
       [](SWelsSvcCodingParam& p) { p.uiMaxNalSize = 1200; }, 0,
       [](const SWelsSvcCodingParam&, const LogRecorder& log) {
         // In modes that do not bound the slice size, the limit cannot be promised. The validation
         // warns and still accepts the record.
         EXPECT_TRUE(log.Has(WELS_LOG_WARNING,
                             "ParamValidationExt(), current layer 0 uiSliceMode (0) settings may not fulfill "
                             "MaxNalSize = 1200"));
       }},
      {"an unknown slice mode", [](SWelsSvcCodingParam& p) { Slices(p).uiSliceMode = 4; }, 2, nullptr},
      {"camera QP range chosen", [](SWelsSvcCodingParam& p) { p.iMinQp = 0; }, 0,
       [](const SWelsSvcCodingParam& p, const LogRecorder& log) {
         // A minimum of 0 counts as not chosen, so both ends are replaced, including the maximum
         // of 51 that was already in the record.
         EXPECT_EQ(12, p.iMinQp);
         EXPECT_EQ(42, p.iMaxQp);
         EXPECT_TRUE(log.Has(WELS_LOG_WARNING, "Change QP Range from(0,51) to (12,42)"));
       }},
      {"camera QP range clamped",
       [](SWelsSvcCodingParam& p) {
         // With both ends positive the caller's range is kept and clamped: 5 rises to 12 and 60
         // falls to 51, not to the 42 of the case above.
         p.iMinQp = 5;
         p.iMaxQp = 60;
       },
       0,
       [](const SWelsSvcCodingParam& p, const LogRecorder&) {
         EXPECT_EQ(12, p.iMinQp);
         EXPECT_EQ(51, p.iMaxQp);
       }},
      {"QP range untouched without rate control", [](SWelsSvcCodingParam& p) { p.iRCMode = RC_OFF_MODE; }, 0,
       [](const SWelsSvcCodingParam& p, const LogRecorder&) {
         EXPECT_EQ(0, p.iMinQp);
         EXPECT_EQ(51, p.iMaxQp);
       }},
      {"screen QP range chosen",
       [](SWelsSvcCodingParam& p) {
         p.iUsageType = SCREEN_CONTENT_REAL_TIME;
         p.SCCOpt = true;
       },
       0,
       [](const SWelsSvcCodingParam& p, const LogRecorder&) {
         // Screen content has its own defaults, lower at both ends than the camera's 12 and 42.
         EXPECT_EQ(8, p.iMinQp);
         EXPECT_EQ(35, p.iMaxQp);
       }},
      {"output frame rate not a power-of-two fraction",
       [](SWelsSvcCodingParam& p) { p.sLayerInternals[0].fOutputFrameRate = 20.0f; }, 0,
       [](const SWelsSvcCodingParam& p, const LogRecorder& log) {
         // 30 / 20 is 1.5, not a power of two, so the output rate is set to the input rate. The
         // layer's own fFrameRate has to follow it.
         EXPECT_EQ(30.0f, p.sLayerInternals[0].fOutputFrameRate);
         EXPECT_EQ(30.0f, p.sSpatialLayers[0].fFrameRate);
         EXPECT_TRUE(log.Has(
             WELS_LOG_WARNING,
             "AUTO CORRECT: Invalid settings in input frame rate(30.000000) and output frame rate(20.000000) of layer "
             "#0 config file: iResult of output frame rate divided by input frame rate should be power of "
             "2(i.e,in/pOut=2^n). \n Auto correcting Output Framerate to Input Framerate 30.000000!\n"));
       }},
      {"output frame rate of a half passes",
       [](SWelsSvcCodingParam& p) { p.sLayerInternals[0].fOutputFrameRate = 15.0f; }, 0,
       [](const SWelsSvcCodingParam& p, const LogRecorder& log) {
         // 30 / 15 is 2, a power of two, so the halved rate stays and no correction is logged.
         EXPECT_EQ(15.0f, p.sLayerInternals[0].fOutputFrameRate);
         EXPECT_FALSE(log.AnyContains("AUTO CORRECT"));
       }},
      {"output frame rate above the input",
       [](SWelsSvcCodingParam& p) { p.sLayerInternals[0].fOutputFrameRate = 60.0f; }, 16,
       [](const SWelsSvcCodingParam&, const LogRecorder& log) {
         // An output rate above the input is refused with 16, whereas a bad ratio below it is
         // corrected.
         EXPECT_TRUE(log.Has(WELS_LOG_ERROR,
                             "Invalid settings in input frame rate(30.000000) or output frame rate(60.000000) of layer "
                             "#0 config file.."));
       }},
      {"long-term references need more frames",
       [](SWelsSvcCodingParam& p) {
         p.iNumRefFrame = 1;
         p.iTemporalLayerNum = 3;
         p.uiGopSize = 4;
         p.bEnableLongTermReference = true;
       },
       0,
       [](const SWelsSvcCodingParam& p, const LogRecorder& log) {
         // A GOP of 4 needs two reference frames here and the two long-term ones come on top, so
         // the 1 in the record is raised to 4.
         EXPECT_EQ(4, p.iNumRefFrame);
         EXPECT_EQ(4, p.iMaxNumRefFrame);
         EXPECT_EQ(2, p.iLTRRefNum);
         EXPECT_TRUE(log.Has(WELS_LOG_WARNING,
                             "iNumRefFrame(1) setting does not support the temporal and LTR setting, will be reset to "
                             "4"));
         EXPECT_TRUE(log.Has(WELS_LOG_WARNING, "iLTRRefNum(0) does not equal to currently supported 2, will be reset"));
       }},
      {"lossless screen long-term references",
       [](SWelsSvcCodingParam& p) {
         p.iUsageType = SCREEN_CONTENT_REAL_TIME;
         // With a lossless link, screen content gets four long-term references instead of the two
         // used for camera video, which raises the reference count as well.
         p.bIsLosslessLink = true;
         p.bEnableLongTermReference = true;
         p.iTemporalLayerNum = 3;
         p.uiGopSize = 4;
       },
       0,
       [](const SWelsSvcCodingParam& p, const LogRecorder&) {
         EXPECT_EQ(4, p.iLTRRefNum);
         EXPECT_EQ(6, p.iNumRefFrame);  // log2(4) + 4
       }},
      {"temporal-layer weight index", [](SWelsSvcCodingParam& p) { p.iTLWIdx = 5; }, 0,
       [](const SWelsSvcCodingParam& p, const LogRecorder& log) {
         // Reset to 0 instead of clamped to 1. The line is logged at error level, yet the record
         // passes.
         EXPECT_EQ(0, p.iTLWIdx);
         EXPECT_TRUE(log.Has(WELS_LOG_ERROR, "ParamValidation(), iTLWIdx!=0 && !=1, auto set to 0!"));
       }},
      {"usage types above screen content", [](SWelsSvcCodingParam& p) { p.iUsageType = 2; }, 2,
       [](const SWelsSvcCodingParam&, const LogRecorder& log) {
         EXPECT_TRUE(log.Has(WELS_LOG_ERROR, "ParamValidationExt(),Invalid usage type = 2"));
       }},
      {"intra period not a multiple of the GOP",
       [](SWelsSvcCodingParam& p) {
         p.uiGopSize = 4;
         // 6 % 4 is 2, so an intra frame would fall inside a GOP. The period is refused, not
         // rounded.
         p.uiIntraPeriod = 6;
       },
       2,
       [](const SWelsSvcCodingParam&, const LogRecorder& log) {
         EXPECT_TRUE(log.Has(WELS_LOG_ERROR,
                             "ParamValidationExt(), uiIntraPeriod(6) should be multiple of uiGopSize(4) or -1 "
                             "specified!"));
       }},
      {"listing strategy under screen content",
       [](SWelsSvcCodingParam& p) {
         p.iUsageType = SCREEN_CONTENT_REAL_TIME;
         p.eSpsPpsIdStrategy = SPS_LISTING;
       },
       0,
       [](const SWelsSvcCodingParam& p, const LogRecorder& log) {
         EXPECT_EQ(CONSTANT_ID, p.eSpsPpsIdStrategy);
         // These three expectations belong to the usage type, not to the parameter-set strategy:
         // screen content has to end with them off.
         EXPECT_FALSE(p.bEnableAdaptiveQuant);
         EXPECT_FALSE(p.bEnableBackgroundDetection);
         EXPECT_FALSE(p.bSkipVaaCalculation);
         EXPECT_TRUE(log.Has(WELS_LOG_WARNING,
                             "ParamValidationExt(), eSpsPpsIdStrategy setting (2) with iUsageType (1) not supported! "
                             "eSpsPpsIdStrategy adjusted to CONSTANT_ID"));
       }},
      {"simulcast drops prefix NAL units",
       [](SWelsSvcCodingParam& p) {
         p.bSimulcastAVC = true;
         p.bPrefixNalAddingCtrl = true;
         // Two corrections are checked at once. Under simulcast this strategy becomes
         // INCREASING_ID, while the screen content case above falls back to CONSTANT_ID.
         p.eSpsPpsIdStrategy = SPS_PPS_LISTING;
       },
       0,
       [](const SWelsSvcCodingParam& p, const LogRecorder&) {
         EXPECT_EQ(INCREASING_ID, p.eSpsPpsIdStrategy);
         EXPECT_FALSE(p.bPrefixNalAddingCtrl);
       }},
      {"intra block copy turns on CABAC",
       [](SWelsSvcCodingParam& p) {
         p.iUsageType = SCREEN_CONTENT_REAL_TIME;
         // The caller asks for block copy alone; the validation has to switch on SCCOpt and CABAC,
         // which it depends on.
         p.bEnableIBC = true;
       },
       0,
       [](const SWelsSvcCodingParam& p, const LogRecorder&) {
         EXPECT_TRUE(p.SCCOpt);
         EXPECT_EQ(1, p.iEntropyCodingModeFlag);
       }},
      {"baseline with CABAC becomes CAVLC",
       [](SWelsSvcCodingParam& p) {
         // Profile 66 has no CABAC, so the entropy mode drops to 0. The trellis flag then has to
         // go too, which means it must be judged against the corrected entropy mode and not the
         // caller's.
         p.iEntropyCodingModeFlag = 1;
         p.sSpatialLayers[0].uiProfileIdc = 66;
         p.bTrellis = true;
       },
       0,
       [](const SWelsSvcCodingParam& p, const LogRecorder& log) {
         EXPECT_EQ(0, p.iEntropyCodingModeFlag);
         EXPECT_FALSE(p.bTrellis) << "trellis quantisation needs CABAC";
         EXPECT_TRUE(log.Has(WELS_LOG_WARNING, "layerId(0) Profile is baseline, Change CABAC to CAVLC"));
       }},
      {"transform 8x8 asks for high profile",
       [](SWelsSvcCodingParam& p) {
         p.bTransform8x8Mode = true;
         // The 8x8 transform is a High profile tool, so the explicit 88 is overridden with a
         // warning instead of the transform being switched off.
         p.sSpatialLayers[0].uiProfileIdc = 88;
       },
       0,
       [](const SWelsSvcCodingParam& p, const LogRecorder& log) {
         EXPECT_EQ(100, p.sSpatialLayers[0].uiProfileIdc);
         EXPECT_TRUE(log.Has(WELS_LOG_WARNING, "layerId(0) using transform 8x8, change to high profile"));
       }},
      {"transform 8x8 with no profile fills in high profile",
       [](SWelsSvcCodingParam& p) { p.bTransform8x8Mode = true; }, 0,
       [](const SWelsSvcCodingParam& p, const LogRecorder&) { EXPECT_EQ(100, p.sSpatialLayers[0].uiProfileIdc); }},
      {"a level above the layer's is taken from its maximum bitrate",
       [](SWelsSvcCodingParam& p) {
         p.sSpatialLayers[0].uiLevelIdc = 30;
         // One above 12000000, the maximum that level 30 gives in the next case, so the level
         // moves up to 31 and the bitrate is kept.
         p.sSpatialLayers[0].iMaxSpatialBitrate = 12000001;
       },
       0,
       [](const SWelsSvcCodingParam& p, const LogRecorder& log) {
         EXPECT_EQ(31, p.sSpatialLayers[0].uiLevelIdc);
         EXPECT_TRUE(log.Has(WELS_LOG_INFO,
                             "LevelIdc is changed from (30) to (31) according to the iMaxSpatialBitrate(12000001)"));
       }},
      {"no maximum bitrate takes the level's",
       [](SWelsSvcCodingParam& p) { p.sSpatialLayers[0].uiLevelIdc = 30; }, 0,
       [](const SWelsSvcCodingParam& p, const LogRecorder&) {
         // With no maximum set, the direction is reversed: the level stays and supplies the
         // bitrate.
         EXPECT_EQ(12000000, p.sSpatialLayers[0].iMaxSpatialBitrate);
         EXPECT_EQ(30, p.sSpatialLayers[0].uiLevelIdc);
       }},
      {"a maximum bitrate below the layer's", [](SWelsSvcCodingParam& p) { p.sSpatialLayers[0].iMaxSpatialBitrate = 5; },
       16, nullptr},
      {"layers sum above the total bitrate", [](SWelsSvcCodingParam& p) { p.iTargetBitrate = 999999; }, 16,
       [](const SWelsSvcCodingParam&, const LogRecorder& log) {
         EXPECT_TRUE(log.Has(WELS_LOG_ERROR,
                             "Invalid settings in bitrate. the sum of each layer bitrate(1000000) is larger than total "
                             "bitrate setting(999999)"));
       }},
      {"lower layer larger than the upper",
       [](SWelsSvcCodingParam& p) {
         p.iSpatialLayerNum = 2;
         p.sSpatialLayers[1] = p.sSpatialLayers[0];
         p.sSpatialLayers[1].iVideoWidth = 320;
         p.sSpatialLayers[1].iVideoHeight = 240;
         // Keeps the sum of the layers at the total of 1000000, so that the resolution rule
         // refuses the record and not the bitrate rule, which would answer 16.
         p.sSpatialLayers[1].iSpatialBitrate = 0;
         p.sLayerInternals[1] = p.sLayerInternals[0];
       },
       2,
       [](const SWelsSvcCodingParam&, const LogRecorder& log) {
         EXPECT_TRUE(log.Has(WELS_LOG_ERROR,
                             "ParamValidation,Invalid resolution layer(1) resolution(640 x 480) should be less than "
                             "the upper spatial layer resolution(320 x 240) "));
       }},
      {"an upper layer takes a scalable profile",
       [](SWelsSvcCodingParam& p) {
         // Has to come before the profile is set, because it overwrites layer 1 with a copy of
         // layer 0.
         AddLowerLayer(p);
         p.sSpatialLayers[1].uiProfileIdc = 100;
       },
       0,
       [](const SWelsSvcCodingParam& p, const LogRecorder& log) {
         EXPECT_EQ(66, p.sSpatialLayers[0].uiProfileIdc);
         // Outside simulcast an upper layer depends on the one below and needs a scalable profile,
         // so 100 becomes 83. The base layer stays plain AVC at 66.
         EXPECT_EQ(83, p.sSpatialLayers[1].uiProfileIdc);
         EXPECT_TRUE(log.Has(WELS_LOG_WARNING,
                             "layerId(1) doesn't support profile(100), change to scalable baseline profile"));
       }},
      {"simulcast layers keep AVC profiles",
       [](SWelsSvcCodingParam& p) {
         // With simulcast the layers are independent AVC streams, so the upper layer's 77 is left
         // as it is.
         p.bSimulcastAVC = true;
         AddLowerLayer(p);
         p.sSpatialLayers[1].uiProfileIdc = 77;
       },
       0,
       [](const SWelsSvcCodingParam& p, const LogRecorder&) {
         EXPECT_EQ(66, p.sSpatialLayers[0].uiProfileIdc);
         EXPECT_EQ(77, p.sSpatialLayers[1].uiProfileIdc);
       }},
      {"deblocking offsets", [](SWelsSvcCodingParam& p) { p.iLoopFilterBetaOffset = 7; }, 2, nullptr},
      {"sub-pel refinement range",
       [](SWelsSvcCodingParam& p) {
         p.iSubPelRefine = 9;
         p.iChromaQpOffset = 13;
       },
       0,
       [](const SWelsSvcCodingParam& p, const LogRecorder&) {
         // Values out of range go back to the defaults 1 and 0, not to the nearest bound as the QP
         // range does.
         EXPECT_EQ(1, p.iSubPelRefine);
         EXPECT_EQ(0, p.iChromaQpOffset);
       }},
      {"unknown rate-control mode", [](SWelsSvcCodingParam& p) { p.iRCMode = 4; }, 2, nullptr},
      {"no total bitrate", [](SWelsSvcCodingParam& p) { p.iTargetBitrate = 0; }, 16, nullptr},
  };
  return kCases;
}

TEST(ParamValidationTest, RulesCorrectOrRefuseAsTheyDefine) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    SWelsSvcCodingParam param = DefaultCodingParam();
    c.set(param);
    LogRecorder log;
    EXPECT_EQ(c.result, ParamValidationExt(log.context(), &param)) << log.Dump();
    if (c.check) c.check(param, log);
  }
  // Both pointers are null: the missing record has to be noticed before either is used.
  EXPECT_EQ(16, ParamValidationExt(nullptr, nullptr));
}

// What passed once passes again unchanged. The size-limited budget is the
// exception: each pass takes the NAL header allowance off it again.
TEST(ParamValidationTest, APassingRecordPassesAgainUnchanged) {
  for (const Case& c : Cases()) {
    // Refused records are skipped, since stability is promised just for those that passed.
    if (c.result != 0) continue;
    SCOPED_TRACE(c.name);
    SWelsSvcCodingParam param = DefaultCodingParam();
    c.set(param);
    LogRecorder log;
    ASSERT_EQ(0, ParamValidationExt(log.context(), &param));
    SWelsSvcCodingParam again;
    // Copies padding bytes as well, so the memcmp below cannot fail on bytes that no field owns.
    memcpy(&again, &param, sizeof(param));
    ASSERT_EQ(0, ParamValidationExt(log.context(), &again)) << log.Dump();
    if (param.sSpatialLayers[0].sSliceArgument.uiSliceMode == SM_SIZELIMITED_SLICE) {
      // For the case with the NAL limit, 1160 becomes 1140: the budget is now below the limit of
      // 1200, so a single allowance comes off.
      EXPECT_EQ(param.sSpatialLayers[0].sSliceArgument.uiSliceSizeConstraint - 20,
                again.sSpatialLayers[0].sSliceArgument.uiSliceSizeConstraint);
      // Put back so that the comparison below can still cover the whole record.
      again.sSpatialLayers[0].sSliceArgument.uiSliceSizeConstraint += 20;
    }
    EXPECT_EQ(0, memcmp(&param, &again, sizeof(param)));
  }
}

// The records the video engine's encoder wrapper builds for camera video:
// fixed slices (or size-limited ones at the payload size), quality or
// bitrate rate control.
TEST(ParamValidationTest, CameraRecordsOfTheVideoEnginePass) {
  for (int packetization : {0, 1}) {
    for (int rc_mode : {RC_QUALITY_MODE, RC_BITRATE_MODE}) {
      SCOPED_TRACE(testing::Message() << "packetization " << packetization << ", rate control " << rc_mode);
      // 1280 x 720 is 80 x 45 macroblocks, 3600 in all, which the slice sizes below add up to.
      SWelsSvcCodingParam param = DefaultCodingParam(1280, 720, 30.0f, 1500000);
      param.iRCMode = rc_mode;
      param.iMaxBitrate = 2500000;
      param.uiIntraPeriod = 0;
      param.bEnableFrameSkip = false;
      param.iMultipleThreadIdc = 2;
      param.sSpatialLayers[0].iMaxSpatialBitrate = 2500000;
      // Refers into param, so the checks after the validation read the corrected slices.
      SSliceArgument& slices = Slices(param);
      if (packetization == 0) {
        slices.uiSliceMode = SM_FIXEDSLCNUM_SLICE;
        slices.uiSliceNum = 2;
      } else {
        slices.uiSliceMode = SM_SIZELIMITED_SLICE;
        slices.uiSliceSizeConstraint = 1200;
      }
      LogRecorder log;
      ASSERT_EQ(0, ParamValidationExt(log.context(), &param)) << log.Dump();
      EXPECT_TRUE(param.bThreadedDeblocking);
      EXPECT_EQ(66, param.sSpatialLayers[0].uiProfileIdc);
      EXPECT_EQ(12, param.iMinQp);
      EXPECT_EQ(42, param.iMaxQp);
      EXPECT_EQ(1, param.iNumRefFrame);
      EXPECT_FALSE(param.bSkipVaaCalculation);
      if (packetization == 0) {
        // A group of four rows holds 320 macroblocks. Half the picture is 1800, or 5.6 groups, so
        // the first slice gets six groups, 1920, and the second the remaining 1680.
        EXPECT_EQ((std::vector<int>{1920, 1680}), SliceCounts(slices)) << "whole groups of four rows";
      } else {
        EXPECT_EQ(1180, slices.uiSliceSizeConstraint);
      }
      // Follows from bEnableFrameSkip being false above. It is a warning, so it does not clash
      // with the check for error lines below.
      EXPECT_TRUE(log.Has(WELS_LOG_WARNING,
                          "bEnableFrameSkip = 0,bitrate can't be controlled for RC_QUALITY_MODE,RC_BITRATE_MODE and "
                          "RC_TIMESTAMP_MODE without enabling skip frame."));
      // Stricter than the result of 0, because some corrections log an error line and still accept
      // the record.
      for (const auto& line : log.lines()) EXPECT_NE(WELS_LOG_ERROR, line.level) << line.text;
    }
  }
}

// A fixed slice count of 0 asks for one slice per processor: the package's
// count as the processor reports it, or the process's CPUs when it reports
// none (as with the portable feature word, which reports no count).
TEST(ParamValidationTest, AutomaticSliceCountFollowsTheProcessors) {
  // Two of the CPUs this process may run on: one outside its cpuset would be
  // dropped from the mask without an error.
  cpu_set_t allowed;
  ASSERT_EQ(0, sched_getaffinity(0, sizeof(allowed), &allowed));
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE && cpus.size() < 2; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
  }
  // Skips the whole test, including the part after the child that does not need two CPUs.
  if (cpus.size() < 2) GTEST_SKIP() << "one CPU";
  // Empties the stdio buffers before the fork, so the child does not hold a copy of pending output
  // that could be printed twice.
  fflush(nullptr);
  // The CPU mask and the feature override affect the process, so they are set in a child and
  // vanish with it.
  const pid_t pid = fork();
  if (pid == 0) {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    for (int cpu : cpus) CPU_SET(cpu, &mask);
    // Expectations failing in the child would not reach the parent, so the exit status carries the
    // outcome: 100 and 101 mark failures, and a slice count of at most 35 stays clear of both.
    if (sched_setaffinity(0, sizeof(mask), &mask) != 0) _exit(100);
    // With the feature word at 0 no processor count is reported, which forces the fallback to the
    // CPUs in the mask, two here.
    ScopedCpuFeatureOverrideForTesting portable(0);
    SWelsSvcCodingParam param = DefaultCodingParam();
    // Rate control would cut the count down to fit row groups, as it turns eight slices into six
    // above, and hide the automatic value.
    param.iRCMode = RC_OFF_MODE;
    Slices(param).uiSliceMode = SM_FIXEDSLCNUM_SLICE;
    Slices(param).uiSliceNum = 0;
    LogRecorder log;
    if (ParamValidationExt(log.context(), &param) != 0) _exit(101);
    _exit(Slices(param).uiSliceNum);
  }
  int status = 0;
  // The parent waits for this very child, and the next check makes sure it exited by itself, since
  // the exit status means nothing after a signal.
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(100, WEXITSTATUS(status)) << "sched_setaffinity";
  EXPECT_EQ(2, WEXITSTATUS(status)) << "taskset -c " << cpus[0] << "," << cpus[1];

  // Back in the parent neither the mask nor the override applies, so this part sees the real
  // processor's report.
  int32_t package = 0;
  WelsCpuFeatureDetect(&package);
  SWelsSvcCodingParam param = DefaultCodingParam();
  param.iRCMode = RC_OFF_MODE;
  Slices(param).uiSliceMode = SM_FIXEDSLCNUM_SLICE;
  Slices(param).uiSliceNum = 0;
  LogRecorder log;
  ASSERT_EQ(0, ParamValidationExt(log.context(), &param));
  // A count of 0 or 1 leaves the slice number to other rules, so nothing is compared then.
  if (package > 1) {
    // Capped at the slice maximum: a package reporting 64 gives 35 slices, which the picture's
    // 1200 macroblocks can easily fill.
    EXPECT_EQ(std::min(package, 35), Slices(param).uiSliceNum);
  }
}

}  // namespace
}  // namespace wels
