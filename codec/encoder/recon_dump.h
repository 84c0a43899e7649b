#ifndef CODEC_ENCODER_RECON_DUMP_H_
#define CODEC_ENCODER_RECON_DUMP_H_

// Writes a layer's reconstructed pictures to a raw planar YUV 4:2:0 file,
// cropped as its sequence parameter set says, for offline comparison.

#include <stdint.h>

namespace wels {

struct SPicture;
struct SeqParamSet;
struct SubsetSeqParamSet;

// Writes (append false) or appends one picture; an empty name becomes
// "rec<layer>.yuv". The cropping comes from sps for layer 0 and simulcast
// streams, else from subset_sps's embedded SPS. Never fails: a missing
// picture, name or parameter set, a layer above 3 or a file that does not
// open skip the picture; a short write closes the file and drops the rest
// of the picture.
void DumpReconstructedPicture(const SPicture* picture, const char* file_name, int32_t layer, bool append,
                              const SeqParamSet* sps, const SubsetSeqParamSet* subset_sps, bool simulcast);

}  // namespace wels

#endif  // CODEC_ENCODER_RECON_DUMP_H_
