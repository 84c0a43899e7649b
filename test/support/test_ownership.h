#ifndef TEST_SUPPORT_TEST_OWNERSHIP_H_
#define TEST_SUPPORT_TEST_OWNERSHIP_H_

#include <sys/types.h>

#include <string>
#include <vector>

namespace kiv_test {

// What a test process makes outside itself (child processes, named network
// namespaces, core services with their frame queues and port segments) is
// noted in a ledger of its own below the build's directory, and each child
// carries that ledger's path in its environment (kOwnerVariable), which
// its own children inherit. A test that crashes, or that ctest kills at its
// bound, leaves its ledger behind. Its guard, a copy of the test program
// started with the ledger and living outside the test's session, removes
// what the ledger names once the test ended, however it ended (killed by
// ctest, by `timeout` or by hand); the rig's reaper (a ctest fixture
// cleanup) removes what the ledgers of any gone owners name, a guard that
// was killed too included. An owner is gone when no process runs with its
// pid and start time, so another run's live things are never touched.

// The environment variable that names a child's owner ledger.
constexpr char kOwnerVariable[] = "KIV_TEST_OWNER";

// The directory of this build's ledgers.
std::string LedgerDirectory();
// This process's ledger (made on first use) and the "KIV_TEST_OWNER=..."
// entry its children get.
const std::string& OwnLedger();
std::string OwnerEnvironmentEntry();

// Notes a named network namespace this process is about to make.
void NoteNamespace(const std::string& name);
// Notes a core service this process's child started: its frame queues and
// port segment are keyed by its pid.
void NoteService(pid_t pid, long long start_time);

// When |pid| started (clock ticks after boot); -1 once it is gone.
long long StartTimeOf(pid_t pid);

// Ends and removes what the ledgers in |directory| of gone owners name
// (only the ledger |only| when given): processes carrying the ledger's name,
// the services' queues and segments, the namespaces; then the ledgers.
// Returns what it removed, one line each.
std::vector<std::string> ReapGoneOwners(const std::string& directory,
                                        const std::string& only = "");

// What is left of the ledger |ledger|: its processes, its services' queues
// and segments, its namespaces; empty when nothing.
std::vector<std::string> LeftoversOfLedger(const std::string& ledger);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_TEST_OWNERSHIP_H_
