#ifndef CODEC_ENCODER_PARAM_SETS_H_
#define CODEC_ENCODER_PARAM_SETS_H_

// The encoder's parameter-set records: one sequence parameter set per
// spatial layer (a subset SPS for the enhancement layers of a scalable
// stream) and a picture parameter set per layer, the routines that fill them
// from the coding parameters and the writers that turn them into RBSP bits.
// Which record a layer uses and which id offset is written is the id
// strategy's (paraset_strategy.h).

#include <stdint.h>

#include "codec/api/codec_app_def.h"
#include "codec/encoder/bs_writer.h"
#include "codec/encoder/param_svc.h"

namespace wels {

class IWelsParametersetStrategy;

constexpr int32_t kMaxSpsCount = 32;  // SPS ids 0..31, subset SPS ids likewise
constexpr int32_t kMaxPpsCount = 57;  // PPS ids 0..56
constexpr int32_t kIdDeltaCount = 4;  // record indexes that carry an id offset

struct SeqParamSet {
  uint32_t uiSpsId;  // record index; the id written adds the strategy's offset
  int16_t iMbWidth;
  int16_t iMbHeight;
  uint32_t uiLog2MaxFrameNum;  // always 15
  uint32_t uiLog2MaxPocLsb;    // always 16
  int16_t iCropLeft;  // frame cropping offsets in units of two luma samples
  int16_t iCropRight;
  int16_t iCropTop;
  int16_t iCropBottom;
  int16_t iNumRefFrames;
  uint8_t uiProfileIdc;
  uint8_t uiLevelIdc;
  bool bGapsInFrameNumAllowed;
  bool bFrameCropping;
  // The layer's video signal description.
  bool bVideoSignalTypePresent;
  uint8_t uiVideoFormat;  // 3 bits
  bool bFullRange;
  bool bColourDescriptionPresent;
  uint8_t uiColourPrimaries;
  uint8_t uiTransferCharacteristics;
  uint8_t uiMatrixCoefficients;
  bool bConstraintSet0;
  bool bConstraintSet1;
  bool bConstraintSet2;
  bool bConstraintSet3;
  bool bAspectRatioPresent;
  int32_t iAspectRatioIdc;  // written as 8 bits; 255 is Extended_SAR
  uint16_t uiSarWidth;
  uint16_t uiSarHeight;
};

struct SubsetSeqParamSet {
  SeqParamSet sSps;
  uint8_t uiExtendedSpatialScalabilityIdc;  // 2 bits
  bool bSeqTcoeffLevelPredFlag;
  bool bAdaptiveTcoeffLevelPredFlag;
  bool bSliceHeaderRestrictionFlag;
};

struct PicParamSet {
  uint32_t iSpsId;  // index of the SPS or subset SPS it refers to
  uint32_t iPpsId;  // record index
  // The picture size carried in the PPS for resolution changes without a new
  // SPS; set just before the PPS is written.
  bool bPicSizeInPps;
  int16_t iPicMbWidth;
  int16_t iPicMbHeight;
  int16_t iPpsCropLeft;
  int16_t iPpsCropRight;
  int16_t iPpsCropTop;
  int16_t iPpsCropBottom;
  bool bPpsCropping;
  int8_t iPicInitQp;  // 26
  int8_t iPicInitQs;  // 26
  int8_t iChromaQpIndexOffset;
  bool bEntropyCodingModeFlag;  // CABAC
  bool bDeblockingFilterControlPresent;
  bool bTransform8x8Mode;
};

// Fills sps from one spatial layer's configuration and internal record:
// `layer` may have its level raised in place to the one the layer needs.
// num_ref_frames is the encoder's largest reference count; scalable_base
// marks the base layer of a stream of several layers without simulcast.
// Returns 0.
int32_t InitSeqParamSet(SeqParamSet* sps, SSpatialLayerConfig* layer, const SSpatialLayerInternal* internal,
                        int32_t num_ref_frames, uint32_t sps_id, bool enable_cropping, int32_t spatial_layers,
                        bool scalable_base);
// The same with the scalable extension values; the profile is kept as
// configured. Returns 0.
int32_t InitSubsetSeqParamSet(SubsetSeqParamSet* subset, SSpatialLayerConfig* layer,
                              const SSpatialLayerInternal* internal, int32_t num_ref_frames, uint32_t sps_id,
                              bool enable_cropping, int32_t spatial_layers);
// Fills pps referring to *sps_id, or to *subset_sps_id with use_subset.
// Returns 1 (pps untouched) when pps or the needed reference is missing.
int32_t InitPicParamSet(PicParamSet* pps, const uint32_t* sps_id, const uint32_t* subset_sps_id, uint32_t pps_id,
                        bool deblocking_control, bool use_subset, bool cabac, bool transform_8x8,
                        int32_t chroma_qp_offset);

// seq_parameter_set_data() and vui_parameters_present_flag, with the VUI when
// with_vui. id_delta holds the offsets of record indexes 0..3. Returns 0.
int32_t WriteSeqParamSetData(const SeqParamSet* sps, SBsWriter* bs, const int32_t* id_delta, bool with_vui);
// An SPS RBSP, always with its VUI. Returns 0.
int32_t WriteSeqParamSetRbsp(const SeqParamSet* sps, SBsWriter* bs, const int32_t* id_delta);
// A subset SPS RBSP: no VUI, the scalable extension for profiles 83 and 86.
int32_t WriteSubsetSeqParamSetRbsp(const SubsetSeqParamSet* subset, SBsWriter* bs, const int32_t* id_delta);
// A PPS RBSP with the ids the strategy offsets. Returns 0.
int32_t WritePicParamSetRbsp(const PicParamSet* pps, SBsWriter* bs, IWelsParametersetStrategy* strategy);
// vui_parameters(). Returns 0.
int32_t WriteVuiParameters(const SeqParamSet* sps, SBsWriter* bs);

}  // namespace wels

#endif  // CODEC_ENCODER_PARAM_SETS_H_
