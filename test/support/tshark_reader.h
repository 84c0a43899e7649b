#ifndef TEST_SUPPORT_TSHARK_READER_H_
#define TEST_SUPPORT_TSHARK_READER_H_

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace kiv_test {

// Runs "tshark -n -r <file> <args...>", UDP's heuristic dissectors (STUN,
// DTLS ...) tried before those a port number names, and returns what it
// printed on standard output (its warnings on standard error stay out):
//
//   TsharkRead(pcap, {"-q", "-z", "rtp,streams", "-d", "udp.port==5004,rtp"});
std::string TsharkRead(const std::string& file, const std::vector<std::string>& args);

// One row per packet of `file` matching `display_filter`, the `fields`
// separated by '\t' (several values of one field by ','). `decode_as` are
// "-d" rules such as "udp.port==5000,rtp".
std::vector<std::string> TsharkFields(const std::string& file, const std::string& display_filter,
                                      const std::vector<std::string>& fields,
                                      const std::vector<std::string>& decode_as = {});
// The rows split into their fields.
std::vector<std::vector<std::string>> TsharkFieldTable(
    const std::string& file, const std::string& display_filter,
    const std::vector<std::string>& fields, const std::vector<std::string>& decode_as = {});

// |size| bytes as lower-case hex without separators, as tshark prints a
// bytes field.
std::string BytesHex(const uint8_t* data, size_t size);
// The bytes of such a hex text (pairs of digits, no separators).
std::vector<uint8_t> HexBytes(const std::string& hex);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_TSHARK_READER_H_
