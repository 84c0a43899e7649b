#ifndef WEBRTC_MODULES_VIDEO_CODING_CODECS_FAKEH264_SHM_NEXO_IPC_PORT_SHM_H_
#define WEBRTC_MODULES_VIDEO_CODING_CODECS_FAKEH264_SHM_NEXO_IPC_PORT_SHM_H_

// The port hand-off: the core service publishes the TCP port it bound in a
// 4,096-byte System V segment keyed by ftok("/tmp", service pid), as decimal
// text and a NUL; the engine library that started it polls, reads and removes
// it. The segment is private to our uid (mode 0600, exclusive create); one
// that another uid made, or that others may open, is refused.

constexpr int kPortShmSize = 4096;

// Writes `port` as text into the segment of `pid`. 0; -1 when the key or the
// segment cannot be had (or is refused); -2 when it cannot be attached.
int WritePortShm(int pid, int port);

// Polls the segment of `pid` (every 200 ms, 20 tests at most) for a port and
// copies its text, NUL-terminated, into `buffer` (kPortShmSize bytes). 0,
// also when nothing was written (empty text); -1 or -2 as above, with the
// buffer unchanged.
int ReadPortShm(int pid, char* buffer);

// Marks the segment of `pid` for removal. 0 (also when there is none); -1
// when the key cannot be made or the segment is refused.
int RemovePortShm(int pid);

#endif  // WEBRTC_MODULES_VIDEO_CODING_CODECS_FAKEH264_SHM_NEXO_IPC_PORT_SHM_H_
