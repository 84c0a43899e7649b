/*
 * Drives a Python fixture server through its pipes: the constructor starts it and learns its port,
 * commands go in as single lines, and answers come back on its stdout. All answers share that one
 * stream, so each call has to read its whole answer before the next command is sent: one line for
 * a plain command, lines up to END for the journal. The lookups on a request work on the raw
 * query, without decoding.
 */
#include "test/support/brix_standin_process.h"

#include <stdlib.h>

namespace kiv_test {

namespace {

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    // Empty fields are kept, so positions stay fixed even when a query is empty. For the last
    // field tab is npos, and the oversized length makes substr take the rest.
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

}  // namespace

std::string BrixStandinProcess::Request::Header(const std::string& name) const {
  auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

bool BrixStandinProcess::Request::HasParam(const std::string& name) const {
  const std::string text = "&" + query;
  size_t at = text.find("&" + name);
  if (at == std::string::npos) return false;
  size_t end = at + 1 + name.size();
  // The name must end here, so "upload" is not found in "uploads=1".
  return end == text.size() || text[end] == '=' || text[end] == '&';
}

std::string BrixStandinProcess::Request::Param(const std::string& name) const {
  // The added separators let the first and last parameters match like the others: for "a=1&b=2", b
  // is found at 4 and its value starts at 7. A parameter without "=" gives an empty string, as a
  // missing one does; HasParam tells them apart.
  const std::string text = "&" + query + "&";
  size_t at = text.find("&" + name + "=");
  if (at == std::string::npos) return std::string();
  size_t start = at + name.size() + 2;
  return text.substr(start, text.find('&', start) - start);
}

BrixStandinProcess::BrixStandinProcess(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"/usr/bin/python3",
                                   FixturePath("brix_standin.py"),
                                   "--key-id", kKeyId, "--key-secret", kSecret,
                                   "--token", kToken};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  process_ = std::make_unique<ChildProcess>(argv);
  // The port stays 0 when the fixture did not start or printed no port in time.
  port_ = StartFixtureAndReadPort(process_.get());
}

std::string BrixStandinProcess::endpoint() const {
  return "localhost:" + std::to_string(port_);
}

bool BrixStandinProcess::Command(const std::string& line) {
  std::string answer;
  // The newline ends the command, so the line must not contain one itself, or a further answer
  // could be left for the next call to read.
  return process_->Write(line + "\n") && process_->ReadLine(&answer, 30000) &&
         answer == "OK";
}

std::vector<BrixStandinProcess::Request> BrixStandinProcess::Journal() {
  std::vector<Request> requests;
  if (!process_->Write("journal\n")) return requests;
  std::string line;
  // The limit applies to each line; when it passes, the requests read so far are returned.
  while (process_->ReadLine(&line, 30000) && line != "END") {
    if (line.compare(0, 2, "J ") != 0) continue;
    std::vector<std::string> fields = SplitTabs(line.substr(2));
    if (fields.size() < 5) continue;
    Request r;
    r.method = fields[0];
    r.resource = fields[1];
    r.query = fields[2];
    r.status = atoi(fields[3].c_str());
    r.body_length = atoll(fields[4].c_str());
    for (size_t i = 5; i < fields.size(); ++i) {
      size_t colon = fields[i].find(": ");
      if (colon == std::string::npos) continue;
      // Split at the first ": ", so a value may contain another. Of a repeated name the last value
      // stays.
      r.headers[fields[i].substr(0, colon)] = fields[i].substr(colon + 2);
    }
    requests.push_back(r);
  }
  return requests;
}

bool BrixStandinProcess::Dump(const std::string& resource,
                              const std::string& path) {
  return Command("dump " + resource + " " + path);
}

bool FilesEqualByCmp(const std::string& a, const std::string& b) {
  ChildProcess cmp({"cmp", a, b}, true);
  cmp.ReadAll(30000);
  return cmp.Wait(30000) == 0;
}

}  // namespace kiv_test
