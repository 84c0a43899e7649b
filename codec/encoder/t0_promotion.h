#ifndef CODEC_ENCODER_T0_PROMOTION_H_
#define CODEC_ENCODER_T0_PROMOTION_H_

// A P picture of an upper temporal layer that took far more bits than
// planned becomes a temporal-layer-0 reference after it was coded:
// relabelled, and when it was no reference its slice headers gain the
// reference marking they lacked.

#include <stdint.h>

namespace wels {

struct SNalListEntry;
struct SSlice;
struct sWelsEncCtx;

// After the slice's unit was closed, before it is encapsulated: true when
// the picture was promoted.
bool WelsPromoteToT0(sWelsEncCtx* context, SSlice* slice, SNalListEntry* nal);

// The same for the slices of a picture coded on several threads, after
// each wrote its unit into its own output: the units are made again from
// their raw copies. True when the picture was relabelled (also when a unit
// could not be encapsulated again: the later ones are then left as they
// were).
bool ChangeToTemporalLayer0(sWelsEncCtx* context, int32_t slices);

// Inserts one zero bit at `bit` of a closed CAVLC RBSP and makes its
// trailing bits again; *bytes may grow by one (room for it is the caller's).
void InsertZeroBitInRbsp(uint8_t* rbsp, int32_t* bytes, int32_t bit);
// The same in a CABAC slice, whose data starts on the byte after the
// header's `header_bits` and its alignment ones: the bit takes the place of
// an alignment bit, or, when there is none, the header grows by a byte of
// seven of them and the data moves by one byte.
void InsertZeroBitInCabacHeader(uint8_t* rbsp, int32_t* bytes, int32_t bit, int32_t header_bits);

}  // namespace wels

#endif  // CODEC_ENCODER_T0_PROMOTION_H_
