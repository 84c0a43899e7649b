#ifndef CODEC_DECODER_ANNEXB_UNITS_H_
#define CODEC_DECODER_ANNEXB_UNITS_H_

// An Annex B byte stream cut into its NAL units (start codes kept) and into
// access units, the way a caller hands the decoder one picture per call.

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace wels {

// The stream's NAL units with their start codes, bytes as received.
inline std::vector<std::vector<uint8_t>> NalChunks(const std::vector<uint8_t>& stream) {
  std::vector<size_t> starts;
  for (size_t i = 0; i + 2 < stream.size(); ++i) {
    if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
      starts.push_back(i > 0 && stream[i - 1] == 0 ? i - 1 : i);
      i += 2;
    }
  }
  std::vector<std::vector<uint8_t>> chunks;
  for (size_t n = 0; n < starts.size(); ++n) {
    const size_t end = n + 1 < starts.size() ? starts[n + 1] : stream.size();
    chunks.emplace_back(stream.begin() + starts[n], stream.begin() + end);
  }
  return chunks;
}

// The offset of a unit's header byte after its 3- or 4-byte start code.
inline size_t ChunkHeaderOffset(const std::vector<uint8_t>& chunk) { return chunk[2] == 1 ? 3 : 4; }
// nal_unit_type, -1 for a start code with nothing behind it.
inline int ChunkType(const std::vector<uint8_t>& chunk) {
  const size_t header = ChunkHeaderOffset(chunk);
  return chunk.size() > header ? chunk[header] & 0x1f : -1;
}
// A slice with first_mb_in_slice 0 (its first bit 1).
inline bool ChunkStartsPicture(const std::vector<uint8_t>& chunk) {
  const size_t header = ChunkHeaderOffset(chunk);
  return chunk.size() > header + 1 && (chunk[header + 1] & 0x80) != 0;
}

// Access units: parameter sets, SEI and delimiters open one, so does a
// slice starting a picture after slices.
inline std::vector<std::vector<uint8_t>> AccessUnits(const std::vector<uint8_t>& stream) {
  std::vector<std::vector<uint8_t>> units;
  bool in_slices = false;
  for (const std::vector<uint8_t>& chunk : NalChunks(stream)) {
    const int type = ChunkType(chunk);
    // Type 22: the P picture an encoder sends after a PPS it inserted.
    const bool slice = type == 1 || type == 5 || type == 22;
    if (units.empty() || (in_slices && (!slice || ChunkStartsPicture(chunk)))) units.emplace_back();
    units.back().insert(units.back().end(), chunk.begin(), chunk.end());
    in_slices = slice;
  }
  return units;
}

}  // namespace wels

#endif  // CODEC_DECODER_ANNEXB_UNITS_H_
