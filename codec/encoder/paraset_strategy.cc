/*
 * Decides which SPS, subset SPS and PPS record a layer gets, and which offset turns a record's
 * index into the id put in the stream. The classes share one state_ through inheritance: the base
 * gives fixed records and zero offsets, and derived classes replace single steps with a running id
 * or a search through listed records. The counts size the context's arrays, saved lists are
 * restored into them, and SetupSps comes before SetupPps because a PPS stores its SPS index.
 * PublishCounts then passes list lengths to the context. To carry ids or lists into a new object,
 * SaveState must run while the old arrays still exist.
 */
#include "codec/encoder/paraset_strategy.h"

#include <string.h>

#include <new>

#include "codec/encoder/encoder_context.h"
#include "codec/encoder/param_svc.h"

namespace wels {

// Constant ids: every record is written with its own index.
class CWelsParametersetIdConstant : public IWelsParametersetStrategy {
 public:
  // One SPS per stream and one PPS more than there are layers: two layers give three PPS per
  // stream.
  CWelsParametersetIdConstant(bool simulcast_avc, int32_t spatial_layers)
      : CWelsParametersetIdConstant(simulcast_avc, spatial_layers, 1, spatial_layers + 1) {}

  int32_t PpsIdDelta(int32_t) override { return 0; }
  int32_t SpsIdDelta(int32_t, int32_t) override { return 0; }
  int32_t* IdDeltaTable(int32_t kind) override { return state_.ids.sIdTables[kind].iIdDelta; }
  // Two scalable layers need 1 SPS + 1 subset SPS + 3 PPS = 5 records; two simulcast layers need 2
  // + 0 + 6 = 8.
  int32_t TotalParamSetCount() override { return SpsCountNeeded() + SubsetSpsCountNeeded() + PpsCountNeeded(); }
  int32_t SpsCountNeeded() override {
    // The result is cached. A stored 0 also means "not asked yet", so a count that really is 0 is
    // worked out again on each call, with the same result.
    if (state_.sps_needed == 0) state_.sps_needed = Streams() * sps_per_layer_;
    return state_.sps_needed;
  }
  int32_t SubsetSpsCountNeeded() override {
    // Simulcast layers are separate AVC streams, so none of them needs a subset SPS.
    if (state_.subset_needed == 0) state_.subset_needed = simulcast_avc_ ? 0 : SubsetCount();
    return state_.subset_needed;
  }
  int32_t PpsCountNeeded() override {
    if (state_.pps_needed == 0) state_.pps_needed = Streams() * pps_per_layer_;
    return state_.pps_needed;
  }
  void RestoreLists(const SavedParamSetLists*, SeqParamSet*, SubsetSeqParamSet*, PicParamSet*) override {}
  // Only the offsets and next ids start again: the listed records, the PPS
  // table and the subset marks stay with the records already written.
  void AdvanceId(int32_t, int32_t) override { memset(&state_.ids, 0, sizeof(state_.ids)); }
  void ExpandPpsList(sWelsEncCtx*) override {}
  bool AcceptLayerCount(SLogContext*, SWelsSvcCodingParam*) override { return true; }
  // The caller's index is taken as it is, so it must lie inside the array sized by the count
  // methods; no search and no bounds check happens here.
  int32_t SetupSps(sWelsEncCtx* context, bool use_subset, int32_t layer, int32_t layer_count, int32_t proposed_index,
                   SeqParamSet** sps, SubsetSeqParamSet** subset_sps, bool scalable_base) override {
    InitSpsAt(context, use_subset, layer, layer_count, proposed_index, sps, subset_sps, scalable_base);
    return proposed_index;
  }
  // The deblocking argument is not read: the record is initialised with true. The SPS index is
  // stored in the PPS, so SetupSps must have chosen it first.
  int32_t SetupPps(sWelsEncCtx* context, uint32_t sps_index, SeqParamSet*, SubsetSeqParamSet*,
                   uint32_t proposed_index, bool, bool use_subset, bool cabac, bool transform_8x8,
                   int32_t chroma_qp_offset) override {
    InitPicParamSet(&context->pPPSArray[proposed_index], &sps_index, &sps_index, proposed_index, true, use_subset,
                    cabac, transform_8x8, chroma_qp_offset);
    // SpsIdDelta of the increasing strategy reads this mark to pick between the SPS and the subset
    // SPS offsets, so it has to be set whenever a PPS is set up.
    MarkPpsUsesSubsetSps(static_cast<int32_t>(proposed_index), use_subset);
    return static_cast<int32_t>(proposed_index);
  }
  void MarkPpsUsesSubsetSps(int32_t pps_index, bool use_subset) override {
    if (pps_index >= 0 && pps_index < kIdDeltaCount) state_.use_subset_sps[pps_index] = use_subset;
  }
  void PublishCounts(sWelsEncCtx*) override {}
  int32_t PpsIndexForIdr(int32_t pps_index, int32_t) override { return pps_index; }
  void SaveState(SParaSetIdState*, PpsIdTable*, const sWelsEncCtx*, SavedParamSetLists*) override {}
  void RestoreState(const SParaSetIdState*, const PpsIdTable*) override {}
  // Without a list the SPS to write is record 0, whichever i is asked for.
  int32_t SpsIndexToWrite(int32_t) override { return 0; }
  void RestoreSpsLists(const SavedParamSetLists*, SeqParamSet*, SubsetSeqParamSet*) override {}
  void RestorePpsList(const SavedParamSetLists*, PicParamSet*) override {}
  bool HasRoomForNewSps() override { return true; }
  int32_t ClearSpsList(sWelsEncCtx*, bool) override { return 0; }

 protected:
  CWelsParametersetIdConstant(bool simulcast_avc, int32_t spatial_layers, int32_t sps_per_layer,
                              int32_t pps_per_layer)
      : simulcast_avc_(simulcast_avc),
        spatial_layers_(spatial_layers),
        sps_per_layer_(sps_per_layer),
        pps_per_layer_(pps_per_layer) {
    // Zero bytes stand for "no offset, next id 0, nothing listed, no count worked out". This only
    // works while State holds plain data; a member with a constructor or a vtable would be damaged
    // by it.
    memset(&state_, 0, sizeof(state_));
  }

  // Initialises the SPS (or subset SPS) record at index for the layer.
  static void InitSpsAt(sWelsEncCtx* context, bool use_subset, int32_t layer, int32_t layer_count, int32_t index,
                        SeqParamSet** sps, SubsetSeqParamSet** subset_sps, bool scalable_base) {
    // The index serves both as the place in the array and as the id given to the record, which is
    // why an offset of 0 writes a record under its own index. For a subset SPS, sps is pointed at
    // the SPS embedded in it, so the caller has a usable SPS either way; without use_subset,
    // subset_sps is left untouched.
    SWelsSvcCodingParam* param = context->pSvcParam;
    if (use_subset) {
      SubsetSeqParamSet* record = &context->pSubsetArray[index];
      InitSubsetSeqParamSet(record, &param->sSpatialLayers[layer], &param->sLayerInternals[layer],
                            param->iMaxNumRefFrame, static_cast<uint32_t>(index), param->bEnableFrameCroppingFlag,
                            layer_count);
      *subset_sps = record;
      *sps = &record->sSps;
    } else {
      SeqParamSet* record = &context->pSpsArray[index];
      InitSeqParamSet(record, &param->sSpatialLayers[layer], &param->sLayerInternals[layer], param->iMaxNumRefFrame,
                      static_cast<uint32_t>(index), param->bEnableFrameCroppingFlag, layer_count, scalable_base);
      *sps = record;
    }
  }

  // Called when the count is first asked for, not from the constructor, where a virtual call would
  // reach this version even in a listing object.
  virtual int32_t SubsetCount() const { return spatial_layers_ - 1; }
  int32_t Streams() const { return simulcast_avc_ ? spatial_layers_ : 1; }

  // Index i's offset of a kind; indexes past the offset table carry none.
  int32_t Delta(int32_t kind, int32_t i) const {
    return i >= 0 && i < kIdDeltaCount ? state_.ids.sIdTables[kind].iIdDelta[i] : 0;
  }

  // Of this state, SaveState hands out ids in every non-constant strategy, the list lengths in the
  // listing ones and the PPS table in PPS listing. The subset marks are not saved; SetupPps sets
  // them again for the PPS it returns.
  struct State {
    SParaSetIdState ids;
    bool use_subset_sps[kIdDeltaCount];
    PpsIdTable pps_id_table;
    int32_t sps_needed, subset_needed, pps_needed;  // 0 until first asked
    int32_t listed_sps, listed_subset_sps, listed_pps;
  };
  State state_;
  const bool simulcast_avc_;
  const int32_t spatial_layers_;
  const int32_t sps_per_layer_;
  const int32_t pps_per_layer_;
};

// Adds the saving and restoring of the id state.
class CWelsParametersetIdNonConstant : public CWelsParametersetIdConstant {
 public:
  // The other arguments are not touched here; the listing overrides call this first and then add
  // their records.
  void SaveState(SParaSetIdState* state, PpsIdTable*, const sWelsEncCtx*, SavedParamSetLists*) override {
    *state = state_.ids;
  }
  // Takes over iNextId together with the offsets, so a new object continues the numbering where
  // the old one stopped.
  void RestoreState(const SParaSetIdState* state, const PpsIdTable*) override { state_.ids = *state; }

 protected:
  using CWelsParametersetIdConstant::CWelsParametersetIdConstant;

  // Record index i of a kind is written with the next id, which moves on and
  // wraps after the last id of its kind.
  void AdvanceIncreasing(int32_t i, int32_t kind) {
    if (kind < 0 || kind >= kParaSetKindCount) return;
    SParaSetIdTable& table = state_.ids.sIdTables[kind];
    const int32_t limit = kind == PARA_SET_TYPE_PPS ? kMaxPpsCount : kMaxSpsCount;
    // The offset is chosen so that index plus offset equals the next id: index 2 with next id 5
    // stores 3. It turns negative after a wrap, as index 1 with next id 0 stores -1.
    if (i >= 0 && i < kIdDeltaCount) table.iIdDelta[i] = table.iNextId - i;
    // An SPS id of 31 is followed by 0, and so is a PPS id of 56. SPS and subset SPS have a table
    // each and therefore count separately.
    table.iNextId = table.iNextId + 1 == limit ? 0 : table.iNextId + 1;
  }
};

// Each write of a record gives it a fresh id. A PPS takes its SPS reference from the offset stored
// last, so the SPS has to be advanced before the PPS that names it is written.
class CWelsParametersetIdIncreasing : public CWelsParametersetIdNonConstant {
 public:
  CWelsParametersetIdIncreasing(bool simulcast_avc, int32_t spatial_layers)
      : CWelsParametersetIdNonConstant(simulcast_avc, spatial_layers, 1, spatial_layers + 1) {}

  int32_t PpsIdDelta(int32_t pps_index) override { return Delta(PARA_SET_TYPE_PPS, pps_index); }
  int32_t SpsIdDelta(int32_t pps_index, int32_t sps_index) override {
    // The same sps_index can mean an SPS or a subset SPS, and the two have their own offsets; the
    // mark left by SetupPps for this PPS tells which is meant. A PPS index outside the marks
    // counts as using a plain SPS.
    const bool subset = pps_index >= 0 && pps_index < kIdDeltaCount && state_.use_subset_sps[pps_index];
    return Delta(subset ? PARA_SET_TYPE_SUBSETSPS : PARA_SET_TYPE_AVCSPS, sps_index);
  }
  void AdvanceId(int32_t index, int32_t kind) override { AdvanceIncreasing(index, kind); }
};

// Keeps distinct SPS records in the context's arrays, filled from index 0 up to the listed count.
// Those arrays need room for 32 records, which the count methods ask for, because saving,
// restoring and clearing work on whole arrays and not just the listed part.
class CWelsParametersetSpsListing : public CWelsParametersetIdNonConstant {
 public:
  CWelsParametersetSpsListing(bool simulcast_avc, int32_t spatial_layers)
      : CWelsParametersetSpsListing(simulcast_avc, spatial_layers, 1) {}

  void RestoreLists(const SavedParamSetLists* saved, SeqParamSet* sps, SubsetSeqParamSet* subset,
                    PicParamSet* pps) override {
    if (saved == nullptr) return;
    RestoreSpsLists(saved, sps, subset);
    RestorePpsList(saved, pps);
  }
  // Scalable layers are refused, while one layer or simulcast passes. A refusal changes only the
  // parameters; this object stays a listing strategy, so the caller has to create another one from
  // the changed value.
  bool AcceptLayerCount(SLogContext* log, SWelsSvcCodingParam* param) override {
    if (param->iSpatialLayerNum < 2 || param->bSimulcastAVC) return true;
    // Logged before the fallback below, since the message prints the strategy value that is about
    // to be overwritten.
    WelsLogPrint(log, WELS_LOG_WARNING,
                 "ParamValidationExt(), eSpsPpsIdStrategy setting (%d) with multiple svc SpatialLayers (%d) not "
                 "supported! eSpsPpsIdStrategy adjusted to CONSTANT_ID",
                 param->eSpsPpsIdStrategy, param->iSpatialLayerNum);
    param->eSpsPpsIdStrategy = CONSTANT_ID;
    return false;
  }
  // The caller's proposed index is ignored. Restored lists must be in place first, because the
  // search covers just the listed records: with nothing listed, any configuration takes record 0.
  int32_t SetupSps(sWelsEncCtx* context, bool use_subset, int32_t layer, int32_t layer_count, int32_t,
                   SeqParamSet** sps, SubsetSeqParamSet** subset_sps, bool scalable_base) override {
    // A configuration seen before keeps its record and so its id.
    SWelsSvcCodingParam* param = context->pSvcParam;
    // A reference into state_, so the increment below and the reset inside ClearSpsList both act
    // on the same counter.
    int32_t& listed = use_subset ? state_.listed_subset_sps : state_.listed_sps;
    if (use_subset) {
      SubsetSeqParamSet candidate;
      // Built on the stack with id 0, so that a match leaves the arrays as they are. The id takes
      // no part in the comparison.
      InitSubsetSeqParamSet(&candidate, &param->sSpatialLayers[layer], &param->sLayerInternals[layer],
                            param->iMaxNumRefFrame, 0, param->bEnableFrameCroppingFlag, layer_count);
      for (int32_t i = 0; i < listed; ++i) {
        if (SameSubsetSps(candidate, context->pSubsetArray[i])) {
          *subset_sps = &context->pSubsetArray[i];
          *sps = &context->pSubsetArray[i].sSps;
          return i;
        }
      }
    } else {
      SeqParamSet candidate;
      InitSeqParamSet(&candidate, &param->sSpatialLayers[layer], &param->sLayerInternals[layer],
                      param->iMaxNumRefFrame, 0, param->bEnableFrameCroppingFlag, layer_count, scalable_base);
      for (int32_t i = 0; i < listed; ++i) {
        if (SameSps(candidate, context->pSpsArray[i])) {
          *sps = &context->pSpsArray[i];
          return i;
        }
      }
    }
    // Asked only after the search has failed, so a known configuration is still served when
    // nothing new can be added.
    if (!HasRoomForNewSps()) return -1;
    int32_t index = listed;
    ++listed;
    // With 32 records listed, index is 32, one past the end. Clearing empties the array and sets
    // the count to 1, and the new record then goes to index 0.
    if (index >= kMaxSpsCount) {
      if (ClearSpsList(context, use_subset) < 0) return -1;
      index = 0;
    }
    InitSpsAt(context, use_subset, layer, layer_count, index, sps, subset_sps, scalable_base);
    return index;
  }
  // Replaces whatever the caller counted, so that all listed SPS are written and not just the one
  // in use.
  void PublishCounts(sWelsEncCtx* context) override {
    context->iSpsCount = state_.listed_sps;
    context->iSubsetSpsCount = state_.listed_subset_sps;
  }
  // Copies out of the context's arrays, which must still be allocated and hold 32 records each;
  // the subset array may be null and then counts as empty.
  void SaveState(SParaSetIdState* state, PpsIdTable* pps_table, const sWelsEncCtx* context,
                 SavedParamSetLists* saved) override {
    CWelsParametersetIdNonConstant::SaveState(state, pps_table, context, saved);
    memcpy(saved->sSps, context->pSpsArray, sizeof(saved->sSps));
    saved->iListedSpsNum = state_.listed_sps;
    if (context->pSubsetArray != nullptr) {
      memcpy(saved->sSubsetSps, context->pSubsetArray, sizeof(saved->sSubsetSps));
      saved->iListedSubsetSpsNum = state_.listed_subset_sps;
    } else {
      saved->iListedSubsetSpsNum = 0;
    }
  }
  // Listed records are written one by one, so SPS i is record i.
  int32_t SpsIndexToWrite(int32_t i) override { return i; }
  // The count is restored with the records, as SetupSps searches no further than the count. Under
  // simulcast, or with a null subset array, the subset list starts empty and the saved one is
  // dropped.
  void RestoreSpsLists(const SavedParamSetLists* saved, SeqParamSet* sps, SubsetSeqParamSet* subset) override {
    state_.listed_sps = saved->iListedSpsNum;
    memcpy(sps, saved->sSps, sizeof(saved->sSps));
    if (SubsetSpsCountNeeded() == 0 || subset == nullptr) {
      state_.listed_subset_sps = 0;
      return;
    }
    state_.listed_subset_sps = saved->iListedSubsetSpsNum;
    memcpy(subset, saved->sSubsetSps, sizeof(saved->sSubsetSps));
  }
  int32_t ClearSpsList(sWelsEncCtx* context, bool use_subset) override {
    if (use_subset) {
      // The count becomes 1, not 0: the caller fills record 0 right after this and does not raise
      // the count again.
      state_.listed_subset_sps = 1;
      memset(context->pSubsetArray, 0, sizeof(SubsetSeqParamSet) * kMaxSpsCount);
    } else {
      state_.listed_sps = 1;
      memset(context->pSpsArray, 0, sizeof(SeqParamSet) * kMaxSpsCount);
    }
    return 0;
  }

 protected:
  CWelsParametersetSpsListing(bool simulcast_avc, int32_t spatial_layers, int32_t pps_per_layer)
      : CWelsParametersetIdNonConstant(simulcast_avc, spatial_layers, kMaxSpsCount, pps_per_layer) {}

  // Room for a full list, even with one layer, where the base would ask for none.
  int32_t SubsetCount() const override { return kMaxSpsCount; }

  // The values that make two SPS interchangeable; the gaps flag, the video
  // signal and the aspect ratio do not count.
  static bool SameSps(const SeqParamSet& a, const SeqParamSet& b) {
    return a.iMbWidth == b.iMbWidth && a.iMbHeight == b.iMbHeight && a.uiLog2MaxFrameNum == b.uiLog2MaxFrameNum &&
           a.uiLog2MaxPocLsb == b.uiLog2MaxPocLsb && a.iCropLeft == b.iCropLeft && a.iCropRight == b.iCropRight &&
           a.iCropTop == b.iCropTop && a.iCropBottom == b.iCropBottom && a.iNumRefFrames == b.iNumRefFrames &&
           a.bFrameCropping == b.bFrameCropping && a.uiProfileIdc == b.uiProfileIdc &&
           a.uiLevelIdc == b.uiLevelIdc && a.bConstraintSet0 == b.bConstraintSet0 &&
           a.bConstraintSet1 == b.bConstraintSet1 && a.bConstraintSet2 == b.bConstraintSet2 &&
           a.bConstraintSet3 == b.bConstraintSet3;
  }
  static bool SameSubsetSps(const SubsetSeqParamSet& a, const SubsetSeqParamSet& b) {
    return SameSps(a.sSps, b.sSps) && a.uiExtendedSpatialScalabilityIdc == b.uiExtendedSpatialScalabilityIdc &&
           a.bSeqTcoeffLevelPredFlag == b.bSeqTcoeffLevelPredFlag &&
           a.bAdaptiveTcoeffLevelPredFlag == b.bAdaptiveTcoeffLevelPredFlag &&
           a.bSliceHeaderRestrictionFlag == b.bSliceHeaderRestrictionFlag;
  }
};

// Adds running PPS ids to the SPS list: with next id 5, PPS index 0 is written as id 5, and the
// next write gives it 6.
class CWelsParametersetSpsListingPpsIncreasing : public CWelsParametersetSpsListing {
 public:
  using CWelsParametersetSpsListing::CWelsParametersetSpsListing;

  int32_t PpsIdDelta(int32_t pps_index) override { return Delta(PARA_SET_TYPE_PPS, pps_index); }
  void AdvanceId(int32_t index, int32_t kind) override { AdvanceIncreasing(index, kind); }
};

// Lists PPS as well as SPS. A listed PPS names its SPS by index, which ties the two lists
// together: neither can be emptied alone, so a full list ends in -1 instead of a fresh start.
class CWelsParametersetSpsPpsListing : public CWelsParametersetSpsListing {
 public:
  CWelsParametersetSpsPpsListing(bool simulcast_avc, int32_t spatial_layers)
      : CWelsParametersetSpsListing(simulcast_avc, spatial_layers, kMaxPpsCount) {}

  void ExpandPpsList(sWelsEncCtx* context) override {
    // Read once, after PublishCounts has set it; the copying loop raises iPpsCount, but n keeps
    // naming the original records.
    const int32_t n = context->iPpsCount;
    // With no PPS there is nothing to copy. With all 57 present the records and the table stay as
    // they are, which keeps a table taken over by RestoreState.
    if (n <= 0 || n > kMaxPpsCount - 1) return;
    // Cycle j of layer PPS k uses PPS (j * n + k) mod 57, each a copy with
    // its own id, so consecutive IDR pictures name different PPS ids.
    for (int32_t j = 0; j < kMaxPpsCount; ++j) {
      // With one PPS, n = 1 and k = 0, so cycle 5 uses PPS 5 and cycle 56 uses PPS 56.
      for (int32_t k = 0; k < n && k < kIdDeltaCount; ++k) state_.pps_id_table[k][j] = (j * n + k) % kMaxPpsCount;
    }
    for (int32_t c = n; c < kMaxPpsCount; ++c) {
      context->pPPSArray[c] = context->pPPSArray[c % n];
      context->pPPSArray[c].iPpsId = static_cast<uint32_t>(c);
      context->iPpsCount = c + 1;
    }
    // From here on SetupPps can only reuse records, and HasRoomForNewSps answers false.
    state_.listed_pps = kMaxPpsCount;
  }
  int32_t SetupPps(sWelsEncCtx* context, uint32_t sps_index, SeqParamSet*, SubsetSeqParamSet*, uint32_t, bool,
                   bool use_subset, bool cabac, bool transform_8x8, int32_t chroma_qp_offset) override {
    PicParamSet candidate;
    memset(&candidate, 0, sizeof(candidate));
    InitPicParamSet(&candidate, &sps_index, &sps_index, 0, true, use_subset, cabac, transform_8x8, chroma_qp_offset);
    int32_t index = -1;
    // Stops at the lowest match. Copies made by ExpandPpsList differ from their source only in the
    // id, which is not compared, so the original is found before its copies.
    for (int32_t i = 0; i < state_.listed_pps && index < 0; ++i) {
      if (SamePps(candidate, context->pPPSArray[i])) index = i;
    }
    if (index < 0) {
      // Every PPS record is in use: a new one cannot be listed.
      if (state_.listed_pps >= kMaxPpsCount) return -1;
      index = state_.listed_pps++;
      // The candidate was compared under id 0; it gets its real id only once it has a place in the
      // list.
      candidate.iPpsId = static_cast<uint32_t>(index);
      context->pPPSArray[index] = candidate;
    }
    MarkPpsUsesSubsetSps(index, use_subset);
    return index;
  }
  void PublishCounts(sWelsEncCtx* context) override {
    CWelsParametersetSpsListing::PublishCounts(context);
    context->iPpsCount = state_.listed_pps;
  }
  int32_t PpsIndexForIdr(int32_t pps_index, int32_t cycle) override {
    // An index or cycle outside the table falls back to the PPS itself. Inside it, the table must
    // have been filled by ExpandPpsList or RestoreState, as it starts out all zero.
    if (pps_index < 0 || pps_index >= kIdDeltaCount || cycle < 0 || cycle >= kMaxPpsCount) return pps_index;
    return state_.pps_id_table[pps_index][cycle];
  }
  void SaveState(SParaSetIdState* state, PpsIdTable* pps_table, const sWelsEncCtx* context,
                 SavedParamSetLists* saved) override {
    CWelsParametersetSpsListing::SaveState(state, pps_table, context, saved);
    memcpy(saved->sPps, context->pPPSArray, sizeof(saved->sPps));
    saved->iListedPpsNum = state_.listed_pps;
    memcpy(*pps_table, state_.pps_id_table, sizeof(state_.pps_id_table));
  }
  // Overwrites the whole cycle table, so an ExpandPpsList meant to take effect has to come after
  // this call.
  void RestoreState(const SParaSetIdState* state, const PpsIdTable* pps_table) override {
    CWelsParametersetSpsListing::RestoreState(state, pps_table);
    memcpy(state_.pps_id_table, *pps_table, sizeof(state_.pps_id_table));
  }
  void RestorePpsList(const SavedParamSetLists* saved, PicParamSet* pps) override {
    state_.listed_pps = saved->iListedPpsNum;
    memcpy(pps, saved->sPps, sizeof(saved->sPps));
  }
  // A new SPS brings a new PPS, since iSpsId is part of the PPS comparison; with all 57 PPS
  // listed, an SPS added now could not be used.
  bool HasRoomForNewSps() override { return state_.listed_pps <= kMaxPpsCount - 1; }
  // Emptying the SPS list would leave listed PPS pointing at indexes that hold other records.
  int32_t ClearSpsList(sWelsEncCtx*, bool) override { return -1; }

 private:
  // The 8x8-transform flag counts too: the writers follow the parameters, so
  // a PPS with the other flag would describe the slices wrongly.
  static bool SamePps(const PicParamSet& a, const PicParamSet& b) {
    return a.iSpsId == b.iSpsId && a.iPicInitQp == b.iPicInitQp && a.iPicInitQs == b.iPicInitQs &&
           a.iChromaQpIndexOffset == b.iChromaQpIndexOffset &&
           a.bEntropyCodingModeFlag == b.bEntropyCodingModeFlag &&
           a.bDeblockingFilterControlPresent == b.bDeblockingFilterControlPresent &&
           a.bTransform8x8Mode == b.bTransform8x8Mode;
  }
};

// The caller owns the object and deletes it through the interface. Values are matched whole, not
// bit by bit, so one that merely shares bits with a listing value still gets constant ids. A
// failed allocation gives null instead of an exception.
IWelsParametersetStrategy* CreateParametersetStrategy(int32_t strategy, bool simulcast_avc, int32_t spatial_layers) {
  switch (strategy) {
    case INCREASING_ID:
      return new (std::nothrow) CWelsParametersetIdIncreasing(simulcast_avc, spatial_layers);
    case SPS_LISTING:
      return new (std::nothrow) CWelsParametersetSpsListing(simulcast_avc, spatial_layers);
    case SPS_LISTING_AND_PPS_INCREASING:
      return new (std::nothrow) CWelsParametersetSpsListingPpsIncreasing(simulcast_avc, spatial_layers);
    case SPS_PPS_LISTING:
      return new (std::nothrow) CWelsParametersetSpsPpsListing(simulcast_avc, spatial_layers);
    default:
      return new (std::nothrow) CWelsParametersetIdConstant(simulcast_avc, spatial_layers);
  }
}

}  // namespace wels
