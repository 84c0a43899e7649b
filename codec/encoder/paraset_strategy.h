#ifndef CODEC_ENCODER_PARASET_STRATEGY_H_
#define CODEC_ENCODER_PARASET_STRATEGY_H_

// The parameter-set id strategy of an encoder: how many SPS, subset SPS and
// PPS records it keeps, which record each spatial layer uses, which id
// offset the parameter-set writers and the slice header add to a record's
// index, and what survives a re-configuration.
//
// - constant ids (CONSTANT_ID and every value not listed below);
// - ids that advance each time parameter sets are written (INCREASING_ID);
// - a list of distinct SPS (SPS_LISTING), optionally with advancing PPS ids
//   (SPS_LISTING_AND_PPS_INCREASING) or a list of PPS as well
//   (SPS_PPS_LISTING): a configuration seen before reuses its ids. Listing
//   always runs with one spatial layer (validation sees to it).

#include <stdint.h>

#include "codec/common/trace.h"
#include "codec/encoder/param_sets.h"

namespace wels {

struct SWelsSvcCodingParam;
struct sWelsEncCtx;

enum EParameterSetKind { PARA_SET_TYPE_AVCSPS = 0, PARA_SET_TYPE_SUBSETSPS = 1, PARA_SET_TYPE_PPS = 2 };
constexpr int32_t kParaSetKindCount = 3;

// The offsets of one kind: record index i is written as i + iIdDelta[i].
struct SParaSetIdTable {
  int32_t iIdDelta[kIdDeltaCount];
  int32_t iNextId;  // the next id to hand out
};

// The id state kept across a re-configuration.
struct SParaSetIdState {
  SParaSetIdTable sIdTables[kParaSetKindCount];
};
typedef int32_t PpsIdTable[kIdDeltaCount][kMaxPpsCount];  // PPS index by layer PPS and IDR cycle

// The listed records a caller keeps across a re-configuration of a listing
// strategy.
struct SavedParamSetLists {
  SeqParamSet sSps[kMaxSpsCount];
  SubsetSeqParamSet sSubsetSps[kMaxSpsCount];
  PicParamSet sPps[kMaxPpsCount];
  int32_t iListedSpsNum;
  int32_t iListedSubsetSpsNum;
  int32_t iListedPpsNum;
};

class IWelsParametersetStrategy {
 public:
  virtual ~IWelsParametersetStrategy() = default;
  // Id offsets of a PPS, and of the SPS a PPS refers to.
  virtual int32_t PpsIdDelta(int32_t pps_index) = 0;
  virtual int32_t SpsIdDelta(int32_t pps_index, int32_t sps_index) = 0;
  // The id offsets of one kind of parameter set, for its writers.
  virtual int32_t* IdDeltaTable(int32_t kind) = 0;
  // Parameter sets a GOP needs: the three counts below together.
  virtual int32_t TotalParamSetCount() = 0;
  virtual int32_t SpsCountNeeded() = 0;
  virtual int32_t SubsetSpsCountNeeded() = 0;
  virtual int32_t PpsCountNeeded() = 0;
  // Puts saved lists (may be null) back into the context's record arrays.
  virtual void RestoreLists(const SavedParamSetLists* saved, SeqParamSet* sps, SubsetSeqParamSet* subset,
                            PicParamSet* pps) = 0;
  // Called before record `index` of `kind` is written.
  virtual void AdvanceId(int32_t index, int32_t kind) = 0;
  // Spreads the PPS over every IDR cycle (PPS listing only).
  virtual void ExpandPpsList(sWelsEncCtx* context) = 0;
  // Whether the strategy works with the layer count; may fall back to
  // constant ids, with a warning.
  virtual bool AcceptLayerCount(SLogContext* log, SWelsSvcCodingParam* param) = 0;
  // The SPS (subset with use_subset) index spatial layer `layer` uses, its
  // record initialised; -1 when no record can be had.
  virtual int32_t SetupSps(sWelsEncCtx* context, bool use_subset, int32_t layer, int32_t layer_count,
                           int32_t proposed_index, SeqParamSet** sps, SubsetSeqParamSet** subset_sps,
                           bool scalable_base) = 0;
  // The PPS index referring to SPS index sps_index, its record initialised;
  // -1 when no record can be had.
  virtual int32_t SetupPps(sWelsEncCtx* context, uint32_t sps_index, SeqParamSet* sps,
                           SubsetSeqParamSet* subset_sps, uint32_t proposed_index, bool deblocking_control,
                           bool use_subset, bool cabac, bool transform_8x8, int32_t chroma_qp_offset) = 0;
  virtual void MarkPpsUsesSubsetSps(int32_t pps_index, bool use_subset) = 0;
  // Hands the listed counts to the context (listing only).
  virtual void PublishCounts(sWelsEncCtx* context) = 0;
  // The PPS index a layer's slices use in IDR cycle `cycle`.
  virtual int32_t PpsIndexForIdr(int32_t pps_index, int32_t cycle) = 0;
  // The state a re-configuration keeps: id tables, PPS table and, for the
  // listing strategies, the listed records.
  virtual void SaveState(SParaSetIdState* state, PpsIdTable* pps_table, const sWelsEncCtx* context,
                         SavedParamSetLists* saved) = 0;
  virtual void RestoreState(const SParaSetIdState* state, const PpsIdTable* pps_table) = 0;
  // The SPS record index the writers write for SPS i.
  virtual int32_t SpsIndexToWrite(int32_t i) = 0;
  virtual void RestoreSpsLists(const SavedParamSetLists* saved, SeqParamSet* sps, SubsetSeqParamSet* subset) = 0;
  virtual void RestorePpsList(const SavedParamSetLists* saved, PicParamSet* pps) = 0;
  virtual bool HasRoomForNewSps() = 0;
  // Empties the list of one kind for a new first entry: 0, or -1 when the
  // strategy cannot start its list again.
  virtual int32_t ClearSpsList(sWelsEncCtx* context, bool use_subset) = 0;
};

// The strategy object of `strategy` (an eSpsPpsIdStrategy value), or null
// when it cannot be made.
IWelsParametersetStrategy* CreateParametersetStrategy(int32_t strategy, bool simulcast_avc, int32_t spatial_layers);

}  // namespace wels

#endif  // CODEC_ENCODER_PARASET_STRATEGY_H_
