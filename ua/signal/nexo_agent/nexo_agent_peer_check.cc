#include "ua/signal/nexo_agent/nexo_agent_peer_check.h"

#include <dirent.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

constexpr int kTcpListen = 0x0A;

// An address as the IPv6 form of the kernel table (IPv4 as ::ffff:a.b.c.d),
// kept as the four 32-bit words the table prints.
using TableAddress = std::array<uint32_t, 4>;

struct TableEntry {
  TableAddress local_ip;
  uint16_t local_port;
  TableAddress remote_ip;
  uint16_t remote_port;
  int state;
  uid_t uid;
  unsigned long inode;
};

TableAddress FromEndpoint(const AgentEndpoint& endpoint) {
  // The table prints each word of the address in host order of its raw
  // network-order bytes; for IPv4 that is the byte-swapped host-order value.
  return {0, 0, 0xFFFF0000u, __builtin_bswap32(endpoint.ip)};
}

bool ParseHex(const std::string& text, size_t begin, size_t count, uint32_t* out) {
  if (begin + count > text.size())
    return false;
  uint32_t value = 0;
  for (size_t i = begin; i < begin + count; ++i) {
    const char c = text[i];
    value <<= 4;
    if (c >= '0' && c <= '9')
      value |= c - '0';
    else if (c >= 'A' && c <= 'F')
      value |= c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      value |= c - 'a' + 10;
    else
      return false;
  }
  *out = value;
  return true;
}

// "0100007F:1F90" (IPv4) or 32 hex digits and a port (IPv6).
bool ParseTableAddress(const std::string& text, TableAddress* ip, uint16_t* port) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos)
    return false;
  uint32_t word;
  if (colon == 8) {
    if (!ParseHex(text, 0, 8, &word))
      return false;
    *ip = {0, 0, 0xFFFF0000u, word};
  } else if (colon == 32) {
    for (size_t i = 0; i < 4; ++i) {
      if (!ParseHex(text, i * 8, 8, &word))
        return false;
      (*ip)[i] = word;
    }
  } else {
    return false;
  }
  uint32_t port_value;
  if (!ParseHex(text, colon + 1, text.size() - colon - 1, &port_value) ||
      port_value > 0xFFFF) {
    return false;
  }
  *port = static_cast<uint16_t>(port_value);
  return true;
}

void ReadTable(const char* path, std::vector<TableEntry>* entries) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);  // Column titles.
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits;
    unsigned long uid = 0, timeout = 0, inode = 0;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >>
          retransmits >> uid >> timeout >> inode)) {
      continue;
    }
    TableEntry entry;
    uint32_t state_value;
    if (!ParseTableAddress(local, &entry.local_ip, &entry.local_port) ||
        !ParseTableAddress(remote, &entry.remote_ip, &entry.remote_port) ||
        !ParseHex(state, 0, state.size(), &state_value)) {
      continue;
    }
    entry.state = static_cast<int>(state_value);
    entry.uid = static_cast<uid_t>(uid);
    entry.inode = inode;
    entries->push_back(entry);
  }
}

bool ProcessHoldsSocket(pid_t pid, unsigned long inode) {
  const std::string directory = "/proc/" + std::to_string(pid) + "/fd";
  DIR* fds = opendir(directory.c_str());
  if (fds == nullptr)
    return false;
  char wanted[64];
  std::snprintf(wanted, sizeof(wanted), "socket:[%lu]", inode);
  bool found = false;
  while (dirent* fd = readdir(fds)) {
    if (fd->d_name[0] == '.')
      continue;
    char target[64];
    const std::string link = directory + "/" + fd->d_name;
    const ssize_t n = readlink(link.c_str(), target, sizeof(target) - 1);
    if (n <= 0)
      continue;
    target[n] = '\0';
    if (std::strcmp(target, wanted) == 0) {
      found = true;
      break;
    }
  }
  closedir(fds);
  return found;
}

bool Refuse(std::string* reason, const std::string& text) {
  if (reason != nullptr)
    *reason = text;
  return false;
}

}  // namespace

bool IsConnectionPeerHeldBy(const AgentEndpoint& local,
                            const AgentEndpoint& remote,
                            pid_t pid,
                            std::string* reason) {
  if (pid <= 0)
    return Refuse(reason, "no process to match");
  std::vector<TableEntry> entries;
  ReadTable("/proc/net/tcp", &entries);
  ReadTable("/proc/net/tcp6", &entries);

  const TableAddress local_ip = FromEndpoint(local);
  const TableAddress remote_ip = FromEndpoint(remote);
  const uid_t uid = geteuid();
  const TableEntry* peer = nullptr;
  for (const TableEntry& entry : entries) {
    if (entry.state != kTcpListen && entry.local_ip == remote_ip &&
        entry.local_port == remote.port && entry.remote_ip == local_ip &&
        entry.remote_port == local.port) {
      peer = &entry;
      break;
    }
  }
  if (peer == nullptr)
    return Refuse(reason, "peer socket not found");
  if (peer->uid != uid)
    return Refuse(reason, "peer uid " + std::to_string(peer->uid));
  if (peer->inode != 0) {
    if (!ProcessHoldsSocket(pid, peer->inode))
      return Refuse(reason, "peer socket not held by pid " + std::to_string(pid));
    return true;
  }
  // Not accepted yet: the listeners of the peer's address answer for it.
  int listeners = 0;
  for (const TableEntry& entry : entries) {
    if (entry.state != kTcpListen || entry.local_port != remote.port)
      continue;
    const TableAddress any = {0, 0, 0xFFFF0000u, 0};
    const TableAddress any6 = {0, 0, 0, 0};
    if (entry.local_ip != remote_ip && entry.local_ip != any && entry.local_ip != any6)
      continue;
    if (entry.uid != uid || !ProcessHoldsSocket(pid, entry.inode))
      return Refuse(reason, "listener not held by pid " + std::to_string(pid));
    ++listeners;
  }
  if (listeners == 0)
    return Refuse(reason, "no listener for the peer");
  return true;
}
