#ifndef WEBRTC_MODULES_VIDEO_CODING_CODECS_FAKEH264_SHM_NEXO_IPC_PORT_SHM_H_
#define WEBRTC_MODULES_VIDEO_CODING_CODECS_FAKEH264_SHM_NEXO_IPC_PORT_SHM_H_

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

#include <sys/ipc.h>

constexpr int kPortShmSize = 4096;

// The System V key of the hand-off segment of the service `pid`.
key_t PortShmKey(int pid);

// Writes `port` as text into the segment of `pid`, made anew when missing or
// stale. 0; -1 when the key or the segment cannot be had (or is refused);
// -2 when it cannot be attached.
int WritePortShm(int pid, int port);

// Polls the segment of `pid` (every 200 ms, 20 tests at most) for a port that
// the service `pid` wrote and copies its text, NUL-terminated, into `buffer`
// (kPortShmSize bytes). 0, with an empty text when no trustworthy port came;
// -1 when the key cannot be made or a refused segment holds it, -2 when it
// cannot be attached; on either the buffer is unchanged.
int ReadPortShm(int pid, char* buffer);

// Removes the segment of `pid` when it is ours: made by `pid`, by this
// process, or by a process that is gone. 0 (also when there is none or it is
// another live process's); -1 when the key cannot be made or the segment is
// refused.
int RemovePortShm(int pid);

// Removes a segment of this user under this process's key that a process
// with the same pid left behind (pids are reused): the reader would take its
// text for this process's port. Called by a service child before it runs the
// service; only system calls, so it is safe between fork and exec.
void RemovePortShmOfEarlierPid();

#endif  // WEBRTC_MODULES_VIDEO_CODING_CODECS_FAKEH264_SHM_NEXO_IPC_PORT_SHM_H_
