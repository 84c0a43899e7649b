/*
 * Runs tshark over a saved capture and turns its printed text into rows and cells; two further
 * helpers convert between bytes and hex. TsharkFieldTable splits the rows of TsharkFields, which
 * builds the arguments and passes them to TsharkRead. Callers get only the text from stdout, not
 * the exit status.
 */
#include "test/support/tshark_reader.h"

#include <stdio.h>

#include <sstream>

#include "test/support/child_process.h"

namespace kiv_test {
namespace {

constexpr int kReadMs = 60000;

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  // getline yields nothing after a final separator, so "a\t" would lose its empty last cell
  // without this. Empty text gives no parts at all.
  if (!text.empty() && text.back() == separator) parts.push_back("");
  return parts;
}

}  // namespace

std::string TsharkRead(const std::string& file, const std::vector<std::string>& args) {
  // The heuristic dissectors first: an ephemeral port a call drew can be one
  // that a dissector claims by number (34962-34964 PROFINET's), and its STUN
  // and DTLS would otherwise read as that protocol.
  std::vector<std::string> argv = {"tshark", "-n", "-o", "udp.try_heuristic_first:TRUE", "-r", file};
  argv.insert(argv.end(), args.begin(), args.end());
  // stderr stays apart, so tshark's messages cannot turn into rows.
  ChildProcess reader(argv, /*merge_stderr=*/false);
  reader.CloseStdin();
  std::string output = reader.ReadAll(kReadMs);
  reader.Wait(kReadMs);
  return output;
}

std::vector<std::string> TsharkFields(const std::string& file, const std::string& display_filter,
                                      const std::vector<std::string>& fields,
                                      const std::vector<std::string>& decode_as) {
  // Tabs part the fields and commas join repeated values: a packet with values 1 and 2 for one
  // field gives the cell "1,2".
  std::vector<std::string> args = {"-T", "fields", "-E", "separator=/t", "-E", "occurrence=a",
                                   "-E", "aggregator=,"};
  for (const std::string& rule : decode_as) {
    args.push_back("-d");
    args.push_back(rule);
  }
  if (!display_filter.empty()) {
    args.push_back("-Y");
    args.push_back(display_filter);
  }
  for (const std::string& field : fields) {
    args.push_back("-e");
    args.push_back(field);
  }
  std::vector<std::string> rows = Split(TsharkRead(file, args), '\n');
  // Only the empty part after the final newline goes. With one field, "5\n\n" is two packets, the
  // second without a value, and stays as "5" and "".
  if (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

std::vector<std::vector<std::string>> TsharkFieldTable(
    const std::string& file, const std::string& display_filter,
    const std::vector<std::string>& fields, const std::vector<std::string>& decode_as) {
  std::vector<std::vector<std::string>> table;
  for (const std::string& row : TsharkFields(file, display_filter, fields, decode_as)) {
    // An empty row becomes a row with no cells, while "\t" becomes two empty cells.
    table.push_back(Split(row, '\t'));
  }
  return table;
}

std::string BytesHex(const uint8_t* data, size_t size) {
  std::string hex;
  char pair[3];
  for (size_t i = 0; i < size; ++i) {
    snprintf(pair, sizeof(pair), "%02x", data[i]);
    hex += pair;
  }
  return hex;
}

std::vector<uint8_t> HexBytes(const std::string& hex) {
  std::vector<uint8_t> bytes;
  // Takes two digits at a time: "1f03" gives 31 and 3. An odd last digit is ignored, and stoi
  // throws on a pair such as "zz".
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

}  // namespace kiv_test
