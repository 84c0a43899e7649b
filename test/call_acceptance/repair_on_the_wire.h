#ifndef TEST_CALL_ACCEPTANCE_REPAIR_ON_THE_WIRE_H_
#define TEST_CALL_ACCEPTANCE_REPAIR_ON_THE_WIRE_H_

#include <string>

namespace kiv_test {

// What the forwarding stand-in's capture (forwarding_standin.py --pcap: the
// stand-in is 10.0.255.1, RTP on port 5004, RTCP on 5005) shows of loss
// repair, read by tshark's RTP, RTCP and RED (RFC 2198) dissectors. The
// engine's RED blocks carry a fifth header byte, so the dissector reads only
// the first block header right: its F bit, payload type and timestamp offset.
struct RepairOnTheWire {
  int nacks_from_subscribers = 0;  // RTCP generic NACKs sent to the stand-in
  int nacks_to_publishers = 0;     // the same, forwarded
  int asked = 0;                   // sequence numbers those forwarded NACKs name
  // Of those, how many the publisher sent after the NACK and later than the
  // link's jitter could have held the first sending back.
  int answered = 0;
  int published = 0;               // audio RTP packets publishers sent (RED or codec)
  int with_redundancy = 0;         // RED packets whose first block is a copy
  int copies_of_the_codec = 0;     // ... of the codec, a whole number of packets back
};

// `codec_payload_type` and `packet_samples` (the RTP timestamp step of one
// packet) tell the redundant copies; `jitter_packets` is how many packets
// the link can reorder at most.
RepairOnTheWire ReadRepairOnTheWire(const std::string& pcap, int codec_payload_type,
                                    int packet_samples, int jitter_packets);

}  // namespace kiv_test

#endif  // TEST_CALL_ACCEPTANCE_REPAIR_ON_THE_WIRE_H_
