#ifndef TEST_SUPPORT_COTURN_PROCESS_H_
#define TEST_SUPPORT_COTURN_PROCESS_H_

#include <memory>
#include <string>
#include <vector>

#include "test/support/child_process.h"
#include "test/support/nat_network.h"
#include "test/support/scoped_temp_dir.h"

namespace kiv_test {

// Starts coturn on the server side of |net| with long-term credentials
// (user test:secret, realm example.org), listening and relaying on the
// server address, logging to its standard output, its database and pid file
// in |dir|; |options| add to or override those. Returns it once it serves
// (its log read up to "Total General servers"), or null.
std::unique_ptr<ChildProcess> StartCoturn(const NatNetwork& net, const ScopedTempDir& dir,
                                          const std::vector<std::string>& options);

// The same in the calling thread's namespace, listening and relaying on |ip|;
// every line it printed up to the ready line goes to |output| when given.
std::unique_ptr<ChildProcess> StartCoturnAt(const std::string& ip, const ScopedTempDir& dir,
                                            const std::vector<std::string>& options,
                                            std::string* output = nullptr);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_COTURN_PROCESS_H_
