/*
 * Splits one VP9 layer frame into RTP payloads and reads such payloads back into header fields and
 * frame bytes. SetPayloadData works out the descriptor length, plans the packet sizes and keeps
 * the plan; NextPacket then takes one size at a time, writes the descriptor and copies the next
 * share of the frame. The length helpers and the write helpers describe the same bytes twice, so a
 * change to one has to be made in the other. Parse reads the fields in the order in which
 * WriteDescriptor puts them down.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_format_vp9.h"

#include <string.h>

#include "webrtc/modules/rtp_rtcp/source/rtp_packet.h"
#include "webrtc/rtc_base/bitbuffer.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

constexpr size_t kFixedDescriptorLength = 1;
// Also serves as the switch between the two picture id formats: a max_picture_id of exactly this
// value selects the one-byte form.
constexpr int16_t kMaxOneBytePictureId = 127;

bool PictureIdPresent(const RTPVideoHeaderVP9& hdr) { return hdr.picture_id != kNoPictureId; }
// One index is enough to send the layer bytes; the other is then written as 0.
bool LayerInfoPresent(const RTPVideoHeaderVP9& hdr) {
  return hdr.temporal_idx != kNoTemporalIdx || hdr.spatial_idx != kNoSpatialIdx;
}
bool RefIndicesPresent(const RTPVideoHeaderVP9& hdr) { return hdr.flexible_mode && hdr.inter_pic_predicted; }
bool GofPresent(const RTPVideoHeaderVP9& hdr) { return hdr.gof.num_frames_in_gof > 0; }

// The width follows max_picture_id and not the id itself, so picture 5 takes two bytes when the
// maximum is 0x7FFF. This keeps the descriptor length the same for a whole stream of ids.
size_t PictureIdLength(const RTPVideoHeaderVP9& hdr) {
  if (!PictureIdPresent(hdr)) return 0;
  return hdr.max_picture_id == kMaxOneBytePictureId ? 1 : 2;
}

// The second byte is TL0PICIDX, which is sent only outside flexible mode.
size_t LayerInfoLength(const RTPVideoHeaderVP9& hdr) {
  if (!LayerInfoPresent(hdr)) return 0;
  return hdr.flexible_mode ? 1 : 2;
}

size_t RefIndicesLength(const RTPVideoHeaderVP9& hdr) {
  return RefIndicesPresent(hdr) ? hdr.num_ref_pics : 0;
}

// Three layers with resolutions and a group of two frames with 0 and 2 references take 1 + 12 + 1
// + 1 + 3 = 18 bytes.
size_t SsDataLength(const RTPVideoHeaderVP9& hdr) {
  if (!hdr.ss_data_available) return 0;
  size_t length = 1;
  if (hdr.spatial_layer_resolution_present) length += 4 * hdr.num_spatial_layers;
  if (GofPresent(hdr)) {
    ++length;
    // The second bound keeps the index below kMaxVp9FramesInGof even for a larger count, which
    // WriteSsData later refuses.
    for (size_t i = 0; i < hdr.gof.num_frames_in_gof && i < kMaxVp9FramesInGof; ++i) {
      length += 1 + hdr.gof.num_ref_pics[i];
    }
  }
  return length;
}

// The scalability structure is left out because only the first packet carries it; callers add it
// there.
size_t DescriptorLengthWithoutSsData(const RTPVideoHeaderVP9& hdr) {
  return kFixedDescriptorLength + PictureIdLength(hdr) + LayerInfoLength(hdr) + RefIndicesLength(hdr);
}

// Spatial indices pass through here as well, so this relies on the markers for a missing temporal
// and a missing spatial index being equal.
uint32_t OrZero(uint8_t index) { return index == kNoTemporalIdx ? 0 : index; }

// The leading bit tells the reader the width. Id 0x1234 in the two-byte form becomes 0x92 0x34.
bool WritePictureId(const RTPVideoHeaderVP9& hdr, rtc::BitBufferWriter* writer) {
  const bool two_bytes = hdr.max_picture_id != kMaxOneBytePictureId;
  const uint32_t id = static_cast<uint16_t>(hdr.picture_id);
  return writer->WriteBits(two_bytes ? 1 : 0, 1) &&
         writer->WriteBits(id & (two_bytes ? 0x7FFF : 0x7F), two_bytes ? 15 : 7);
}

// Temporal index 2 with the switch bit, spatial index 1 and inter-layer prediction pack to 010 1
// 001 1, or 0x53.
bool WriteLayerInfo(const RTPVideoHeaderVP9& hdr, rtc::BitBufferWriter* writer) {
  if (!(writer->WriteBits(OrZero(hdr.temporal_idx) & 0x7, 3) && writer->WriteBits(hdr.temporal_up_switch, 1) &&
        writer->WriteBits(OrZero(hdr.spatial_idx) & 0x7, 3) && writer->WriteBits(hdr.inter_layer_predicted, 1))) {
    return false;
  }
  if (hdr.flexible_mode) return true;
  const uint32_t tl0 = hdr.tl0_pic_idx == kNoTl0PicIdx ? 0 : static_cast<uint8_t>(hdr.tl0_pic_idx);
  return writer->WriteUInt8(static_cast<uint8_t>(tl0));
}

// Each byte holds a 7-bit distance and a low bit that says whether another follows. Distances 1, 6
// and 127 give 0x03, 0x0D and 0xFE.
bool WriteRefIndices(const RTPVideoHeaderVP9& hdr, rtc::BitBufferWriter* writer) {
  // Distances count back from the picture id and mean nothing without it. An empty list cannot be
  // expressed either, since the end is marked inside the last entry.
  if (!PictureIdPresent(hdr) || hdr.num_ref_pics == 0 || hdr.num_ref_pics > kMaxVp9RefPics) return false;
  for (size_t i = 0; i < hdr.num_ref_pics; ++i) {
    const bool more = i + 1 < hdr.num_ref_pics;
    if (!writer->WriteBits(hdr.pid_diff[i] & 0x7F, 7) || !writer->WriteBits(more, 1)) return false;
  }
  return true;
}

bool WriteSsData(const RTPVideoHeaderVP9& hdr, rtc::BitBufferWriter* writer) {
  // The count is stored less one in three bits, so zero layers would wrap around.
  if (hdr.num_spatial_layers == 0 || hdr.num_spatial_layers > kMaxVp9NumberOfSpatialLayers) return false;
  const bool gof = GofPresent(hdr);
  if (!(writer->WriteBits(hdr.num_spatial_layers - 1, 3) &&
        writer->WriteBits(hdr.spatial_layer_resolution_present, 1) && writer->WriteBits(gof, 1) &&
        writer->WriteBits(0, 3))) {
    return false;
  }
  if (hdr.spatial_layer_resolution_present) {
    for (size_t i = 0; i < hdr.num_spatial_layers; ++i) {
      if (!writer->WriteUInt16(hdr.width[i]) || !writer->WriteUInt16(hdr.height[i])) return false;
    }
  }
  if (!gof) return true;
  if (hdr.gof.num_frames_in_gof > kMaxVp9FramesInGof ||
      !writer->WriteUInt8(static_cast<uint8_t>(hdr.gof.num_frames_in_gof))) {
    return false;
  }
  for (size_t i = 0; i < hdr.gof.num_frames_in_gof; ++i) {
    const uint8_t num_refs = hdr.gof.num_ref_pics[i];
    // The count has only two bits. A larger one would be cut there while the loop below still
    // wrote every reference, and the reader would lose its place.
    if (num_refs > kMaxVp9RefPics) return false;
    if (!(writer->WriteBits(hdr.gof.temporal_idx[i] & 0x7, 3) &&
          writer->WriteBits(hdr.gof.temporal_up_switch[i], 1) && writer->WriteBits(num_refs, 2) &&
          writer->WriteBits(0, 2))) {
      return false;
    }
    for (size_t r = 0; r < num_refs; ++r) {
      if (!writer->WriteUInt8(hdr.gof.pid_diff[i][r])) return false;
    }
  }
  return true;
}

}  // namespace

RtpPacketizerVp9::RtpPacketizerVp9(const RTPVideoHeaderVP9& hdr, size_t max_payload_length,
                                   size_t last_packet_reduction_len)
    : hdr_(hdr), max_payload_length_(max_payload_length), last_packet_reduction_len_(last_packet_reduction_len) {}

size_t RtpPacketizerVp9::SetPayloadData(const uint8_t* payload, size_t payload_size,
                                        const RTPFragmentationHeader* /*fragmentation*/) {
  // Only the pointer is kept, so the buffer has to stay alive and unchanged until the last packet
  // has been taken.
  payload_ = payload;
  payload_left_ = payload_size;
  // Dropping the old plan first means that after any refusal below NextPacket returns false.
  splitter_.reset();
  const size_t header_length = DescriptorLengthWithoutSsData(hdr_);
  const size_t ss_length = SsDataLength(hdr_);
  // With a 3-byte descriptor and 5 bytes of structure the first packet needs room for 9.
  if (max_payload_length_ < header_length + ss_length + 1) {
    RTC_LOG(LS_ERROR) << "Payload header and one payload byte won't fit in the first packet.";
    return 0;
  }
  if (max_payload_length_ < header_length + 1 + last_packet_reduction_len_) {
    RTC_LOG(LS_ERROR) << "Payload header and one payload byte won't fit in the last packet.";
    return 0;
  }
  // A one-byte frame makes a single packet that is both first and last, so the structure and the
  // reduction count together. The two checks above look at them separately: with lengths 3 and 5
  // and a reduction of 1, a limit of 9 passes both and fails here.
  if (payload_size == 1 && max_payload_length_ < header_length + ss_length + 1 + last_packet_reduction_len_) {
    RTC_LOG(LS_ERROR) << "Can't fit header and payload into single packet, but payload size is one: "
                         "no way to generate packets with nonzero payload.";
    return 0;
  }
  // The limit handed over is the room for frame data after the descriptor; the structure and the
  // reduction go in as separate amounts for the first and last packets.
  PayloadSplitter splitter(payload_size, max_payload_length_ - header_length, ss_length,
                           last_packet_reduction_len_, 1);
  // A plan that does not use up the payload exactly is refused whole.
  PayloadSplitter check = splitter;
  size_t planned = 0;
  // Asking for sizes uses up the plan, so the trial runs on the copy and leaves the original at
  // its start.
  for (size_t size = check.NextPacketSize(); size > 0; size = check.NextPacketSize()) planned += size;
  if (planned != payload_size) {
    RTC_LOG(LS_ERROR) << "VP9 payload of " << payload_size << " bytes does not split into "
                      << splitter.num_packets() << " packets.";
    return 0;
  }
  splitter_.emplace(splitter);
  return splitter_->num_packets();
}

bool RtpPacketizerVp9::WriteDescriptor(bool layer_begin, bool layer_end, uint8_t* out, size_t length) const {
  rtc::BitBufferWriter writer(out, length);
  // The structure goes only into the packet that begins the layer frame, matching the longer
  // header length NextPacket computes for it.
  const bool ss = hdr_.ss_data_available && layer_begin;
  const bool flexible_refs = RefIndicesPresent(hdr_);
  writer.WriteBits(PictureIdPresent(hdr_), 1);
  writer.WriteBits(hdr_.inter_pic_predicted, 1);
  writer.WriteBits(LayerInfoPresent(hdr_), 1);
  writer.WriteBits(hdr_.flexible_mode, 1);
  writer.WriteBits(layer_begin, 1);
  writer.WriteBits(layer_end, 1);
  writer.WriteBits(ss, 1);
  // The eight single bits fill one byte. If the buffer cannot take them this last write fails as
  // well, so its result covers the ones before it.
  if (!writer.WriteBits(0, 1)) return false;
  if (PictureIdPresent(hdr_) && !WritePictureId(hdr_, &writer)) {
    RTC_LOG(LS_ERROR) << "Failed writing VP9 picture id.";
    return false;
  }
  if (LayerInfoPresent(hdr_) && !WriteLayerInfo(hdr_, &writer)) {
    RTC_LOG(LS_ERROR) << "Failed writing VP9 layer info.";
    return false;
  }
  if (flexible_refs && !WriteRefIndices(hdr_, &writer)) {
    RTC_LOG(LS_ERROR) << "Failed writing VP9 ref indices.";
    return false;
  }
  if (ss && !WriteSsData(hdr_, &writer)) {
    RTC_LOG(LS_ERROR) << "Failed writing VP9 SS data.";
    return false;
  }
  return true;
}

bool RtpPacketizerVp9::NextPacket(rtp::Packet* packet) {
  if (!splitter_) return false;
  const size_t size = splitter_->NextPacketSize();
  if (size == 0) return false;
  const bool layer_begin = first_packet_;
  // The packet that takes all the remaining bytes is the last; this must be tested before
  // payload_left_ is lowered.
  const bool layer_end = size == payload_left_;
  const size_t header_length =
      DescriptorLengthWithoutSsData(hdr_) + (layer_begin ? SsDataLength(hdr_) : 0);
  uint8_t* out = packet->AllocatePayload(header_length + size);
  if (out == nullptr) return false;
  // Field values that cannot be encoded are found here and not while planning: four references
  // pass the size checks, but the first packet is then refused.
  if (!WriteDescriptor(layer_begin, layer_end, out, header_length)) return false;
  memcpy(out + header_length, payload_, size);
  payload_ += size;
  payload_left_ -= size;
  first_packet_ = false;
  // The marker ends the whole picture, not the layer frame. With two spatial layers only index 1
  // qualifies (1 + 1 == 2); without a spatial index the frame counts as the top one.
  const bool top_layer = hdr_.spatial_idx == kNoSpatialIdx || hdr_.spatial_idx + 1u == hdr_.num_spatial_layers;
  packet->SetMarker(layer_end && top_layer);
  return true;
}

ProtectionType RtpPacketizerVp9::GetProtectionType() { return LayeredProtectionType(hdr_.temporal_idx); }

StorageType RtpPacketizerVp9::GetStorageType(uint32_t retransmission_settings) {
  return LayeredStorageType(hdr_.temporal_idx, retransmission_settings);
}

namespace {

// The maximum is stored with the id because ParseRefIndices needs the id range to wrap around.
bool ParsePictureId(rtc::BitBuffer* reader, RTPVideoHeaderVP9* vp9) {
  uint32_t m_bit, picture_id;
  if (!reader->ReadBits(&m_bit, 1)) return false;
  const size_t bits = m_bit ? 15 : 7;
  if (!reader->ReadBits(&picture_id, bits)) return false;
  vp9->picture_id = static_cast<int16_t>(picture_id);
  vp9->max_picture_id = m_bit ? 0x7FFF : kMaxOneBytePictureId;
  return true;
}

bool ParseLayerInfo(rtc::BitBuffer* reader, RTPVideoHeaderVP9* vp9) {
  uint32_t t, u, s, d;
  if (!reader->ReadBits(&t, 3) || !reader->ReadBits(&u, 1) || !reader->ReadBits(&s, 3) ||
      !reader->ReadBits(&d, 1)) {
    return false;
  }
  vp9->temporal_idx = static_cast<uint8_t>(t);
  vp9->temporal_up_switch = u != 0;
  vp9->spatial_idx = static_cast<uint8_t>(s);
  vp9->inter_layer_predicted = d != 0;
  // The caller must have set flexible_mode from the flag byte already, as it decides whether a
  // TL0PICIDX byte follows.
  if (vp9->flexible_mode) return true;
  uint8_t tl0;
  if (!reader->ReadUInt8(&tl0)) return false;
  vp9->tl0_pic_idx = tl0;
  return true;
}

// Turns distances into picture ids as well. For picture 5 with a maximum of 127, a distance of 6
// gives -1, which wraps to 127.
bool ParseRefIndices(rtc::BitBuffer* reader, RTPVideoHeaderVP9* vp9) {
  if (vp9->picture_id == kNoPictureId) return false;
  vp9->num_ref_pics = 0;
  uint32_t more = 1;
  while (more) {
    // Tested before reading, so a further entry is refused instead of being stored past the limit.
    if (vp9->num_ref_pics == kMaxVp9RefPics) return false;
    uint32_t p_diff;
    if (!reader->ReadBits(&p_diff, 7) || !reader->ReadBits(&more, 1)) return false;
    const size_t i = vp9->num_ref_pics++;
    vp9->pid_diff[i] = static_cast<uint8_t>(p_diff);
    int ref = vp9->picture_id - static_cast<int>(p_diff);
    if (ref < 0) ref += vp9->max_picture_id + 1;
    vp9->ref_picture_id[i] = static_cast<int16_t>(ref);
  }
  return true;
}

bool ParseSsData(rtc::BitBuffer* reader, RTPVideoHeaderVP9* vp9) {
  uint32_t n_s, y_bit, g_bit;
  if (!reader->ReadBits(&n_s, 3) || !reader->ReadBits(&y_bit, 1) || !reader->ReadBits(&g_bit, 1) ||
      !reader->ConsumeBits(3)) {
    return false;
  }
  vp9->num_spatial_layers = n_s + 1;
  vp9->spatial_layer_resolution_present = y_bit != 0;
  // The frame count stays 0 until the whole group has been read, so a group cut short does not
  // look complete.
  vp9->gof.num_frames_in_gof = 0;
  if (y_bit) {
    for (size_t i = 0; i < vp9->num_spatial_layers; ++i) {
      if (!reader->ReadUInt16(&vp9->width[i]) || !reader->ReadUInt16(&vp9->height[i])) return false;
    }
  }
  if (!g_bit) return true;
  uint8_t n_g;
  if (!reader->ReadUInt8(&n_g)) return false;
  for (size_t i = 0; i < n_g; ++i) {
    uint32_t t, u, r;
    // These fields and the two skipped bits make up one byte, so the reference distances after
    // them start on a byte boundary.
    if (!reader->ReadBits(&t, 3) || !reader->ReadBits(&u, 1) || !reader->ReadBits(&r, 2) ||
        !reader->ConsumeBits(2)) {
      return false;
    }
    vp9->gof.temporal_idx[i] = static_cast<uint8_t>(t);
    vp9->gof.temporal_up_switch[i] = u != 0;
    vp9->gof.num_ref_pics[i] = static_cast<uint8_t>(r);
    for (size_t p = 0; p < r; ++p) {
      if (!reader->ReadUInt8(&vp9->gof.pid_diff[i][p])) return false;
    }
  }
  vp9->gof.num_frames_in_gof = n_g;
  return true;
}

}  // namespace

// On failure some fields of parsed_payload may already be filled in, so callers should use it only
// after true.
bool RtpDepacketizerVp9::Parse(ParsedPayload* parsed_payload, const uint8_t* payload,
                               size_t payload_length) {
  if (payload_length == 0) {
    RTC_LOG(LS_ERROR) << "Payload length is zero.";
    return false;
  }
  rtc::BitBuffer reader(payload, payload_length);
  uint32_t i_bit, p_bit, l_bit, f_bit, b_bit, e_bit, v_bit;
  // The results can go unchecked because the length test above guarantees the eight bits read
  // here.
  reader.ReadBits(&i_bit, 1);
  reader.ReadBits(&p_bit, 1);
  reader.ReadBits(&l_bit, 1);
  reader.ReadBits(&f_bit, 1);
  reader.ReadBits(&b_bit, 1);
  reader.ReadBits(&e_bit, 1);
  reader.ReadBits(&v_bit, 1);
  reader.ConsumeBits(1);

  RTPVideoHeader& video = parsed_payload->video;
  RTPVideoHeaderVP9& vp9 = video.vp9;
  // Clears values left from an earlier packet. Fields that are not sent keep their defaults, and
  // ParseRefIndices depends on that to notice a missing picture id.
  vp9 = RTPVideoHeaderVP9();
  parsed_payload->frame_type = p_bit ? ReceivedFrameType::kVideoFrameDelta : ReceivedFrameType::kVideoFrameKey;
  video.width = 0;
  video.height = 0;
  video.simulcastIdx = 0;
  video.codec = kRtpVideoVp9;
  vp9.inter_pic_predicted = p_bit != 0;
  vp9.flexible_mode = f_bit != 0;
  vp9.beginning_of_frame = b_bit != 0;
  vp9.end_of_frame = e_bit != 0;
  vp9.ss_data_available = v_bit != 0;

  if (i_bit && !ParsePictureId(&reader, &vp9)) {
    RTC_LOG(LS_ERROR) << "Failed parsing VP9 picture id.";
    return false;
  }
  if (l_bit && !ParseLayerInfo(&reader, &vp9)) {
    RTC_LOG(LS_ERROR) << "Failed parsing VP9 layer info.";
    return false;
  }
  if (p_bit && f_bit && !ParseRefIndices(&reader, &vp9)) {
    RTC_LOG(LS_ERROR) << "Failed parsing VP9 ref indices.";
    return false;
  }
  if (v_bit) {
    if (!ParseSsData(&reader, &vp9)) {
      RTC_LOG(LS_ERROR) << "Failed parsing VP9 SS data.";
      return false;
    }
    if (vp9.spatial_layer_resolution_present) {
      // The size reported for the video is that of the lowest spatial layer; it stays 0 in packets
      // without resolutions.
      video.width = vp9.width[0];
      video.height = vp9.height[0];
    }
  }
  // A layer frame predicted from a lower layer continues a picture already begun, so its first
  // packet does not start the frame. Without layer info the B bit decides alone.
  video.is_first_packet_in_frame = b_bit && (!l_bit || !vp9.inter_layer_predicted);

  const uint64_t remaining_bits = reader.RemainingBitCount();
  // A descriptor with no frame byte after it is refused.
  if (remaining_bits < 8) {
    RTC_LOG(LS_ERROR) << "Failed parsing VP9 payload data.";
    return false;
  }
  // Every descriptor part is a whole number of bytes, so the division leaves no remainder.
  const size_t descriptor_length = payload_length - static_cast<size_t>(remaining_bits / 8);
  // Points into the caller's buffer, which has to outlive the parsed result.
  parsed_payload->payload = payload + descriptor_length;
  parsed_payload->payload_length = payload_length - descriptor_length;
  return true;
}

}  // namespace webrtc
