#ifndef TEST_SUPPORT_BRIX_STANDIN_PROCESS_H_
#define TEST_SUPPORT_BRIX_STANDIN_PROCESS_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "test/support/child_process.h"

namespace kiv_test {

// The object-storage stand-in (test/fixtures/brix_standin.py) as a child
// process with its stdin commands: faults, the journal of the requests it
// answered and the stored objects' bytes.
//
//   kiv_test::BrixStandinProcess standin;
//   standin.Command("fault part500 4");
//   ... point the client at standin.endpoint() ...
//   auto requests = standin.Journal();
class BrixStandinProcess {
 public:
  static constexpr char kKeyId[] = "AKID-test";
  static constexpr char kSecret[] = "secret/with+chars";
  static constexpr char kToken[] = "sts-token-value";

  // One answered request.
  struct Request {
    std::string method;
    std::string resource;  // "/bucket/key"
    std::string query;     // raw
    int status = 0;
    long long body_length = 0;
    std::map<std::string, std::string> headers;  // lower-cased names
    bool Has(const std::string& name) const { return headers.count(name) > 0; }
    std::string Header(const std::string& name) const;
    // Whether the raw query holds the parameter `name`.
    bool HasParam(const std::string& name) const;
    std::string Param(const std::string& name) const;
  };

  explicit BrixStandinProcess(const std::vector<std::string>& arguments = {});
  int port() const { return port_; }
  // "localhost:<port>": buckets become "<bucket>.localhost:<port>".
  std::string endpoint() const;
  // Sends one command line; whether the stand-in acknowledged it.
  bool Command(const std::string& line);
  // The requests since the last call.
  std::vector<Request> Journal();
  // Writes the object's bytes to `path`; false when there is none.
  bool Dump(const std::string& resource, const std::string& path);

 private:
  std::unique_ptr<ChildProcess> process_;
  int port_ = 0;
};

// Whether two files hold the same bytes, by `cmp`.
bool FilesEqualByCmp(const std::string& a, const std::string& b);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_BRIX_STANDIN_PROCESS_H_
