#ifndef UA_NEXO_SHM_NEXO_IPC_PORT_SHM_H_
#define UA_NEXO_SHM_NEXO_IPC_PORT_SHM_H_

// The port hand-off: the core service publishes the TCP port it bound in a
// 4,096-byte System V segment keyed by its pid, as decimal text and a NUL;
// the engine library that started it polls, reads and removes it.
//
// The key holds the whole pid (ftok keeps only 8 bits of it, so services
// whose pids agree modulo 256 shared one key), hence two live services never
// share a key. Only the service creates its segment, private to our uid
// (mode 0600, exclusive create). A segment of ours whose creator is dead is
// stale and removed; one that another uid made, or that others may open, is
// neither read, written nor removed. The reader trusts a text only when the
// service made the segment and was the last process to attach or detach it.
//
// Each pid has a fixed sequence of kPortShmKeySteps keys. A key held by a
// segment the service cannot use (another user's, one open to others, one
// of another live process) is stepped over: the service takes the first key
// it can create, and the reader looks at every key of the sequence for the
// one the service made. So no other local user can deny a service its
// hand-off by planting a segment under its key.

#include <sys/ipc.h>

constexpr int kPortShmSize = 4096;
constexpr int kPortShmKeySteps = 16;

// The System V key of step `step` (0 to kPortShmKeySteps - 1) of the
// hand-off sequence of the service `pid`.
key_t PortShmKey(int pid, int step = 0);

// Writes `port` as text into a segment of `pid` made anew (or ours already)
// at the first key of its sequence that is free or ours. 0; -1 when no key of
// the sequence could be had; -2 when the segment cannot be attached.
int WritePortShm(int pid, int port);

// Polls the keys of `pid` (every 200 ms, 20 tests at most) for a port that
// the service `pid` wrote and copies its text, NUL-terminated, into `buffer`
// (kPortShmSize bytes). The wait ends early when `exit_fd` (a pidfd of the
// service, or -1) turns readable: a service that has exited publishes
// nothing. 0, with an empty text when no trustworthy port came;
// kPortShmWriterExited (the text empty) when the wait ended because the
// service had ended; -2 when the service's segment cannot be attached, the
// buffer then unchanged.
constexpr int kPortShmWriterExited = 1;
int ReadPortShm(int pid, char* buffer, int exit_fd = -1);

// Removes every segment of the sequence of `pid` that is ours: made by
// `pid`, by this process, or by a process that is gone. Others' segments
// are left alone.
void RemovePortShm(int pid);

// Removes the segments of this user in this process's key sequence that a
// process with the same pid left behind (pids are reused): the reader would
// take their text for this process's port. Called by a service child before
// it runs the service; only system calls, so it is safe between fork and
// exec.
void RemovePortShmOfEarlierPid();

#endif  // UA_NEXO_SHM_NEXO_IPC_PORT_SHM_H_
