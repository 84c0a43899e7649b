// Ends and removes what tests of this build that crashed or were killed
// left behind, as their ledgers name it; prints each thing it removed.
#include <unistd.h>

#include <cstdio>

#include "test/support/test_ownership.h"

int main() {
  for (const std::string& line : kiv_test::ReapGoneOwners(kiv_test::LedgerDirectory()))
    printf("removed %s\n", line.c_str());
  // Its own ledger names only the ip commands it ran, all ended.
  unlink(kiv_test::OwnLedger().c_str());
  return 0;
}
