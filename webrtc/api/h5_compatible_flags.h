#ifndef WEBRTC_API_H5_COMPATIBLE_FLAGS_H_
#define WEBRTC_API_H5_COMPATIBLE_FLAGS_H_

// Process-wide switches of the RTP stack set when the SDK core is created:
// the h5-compatible mode and decoding FEC asynchronously. Safe from any thread.

// The setter logs the new and the old value, the getters (verbose) the
// value they read.
void SetH5CompatibleFlag(bool enabled);
bool GetH5CompatibleFlag();
void SetAsyncFecDecodeFlag(bool enabled);
bool GetAsyncFecDecodeFlag();

#endif  // WEBRTC_API_H5_COMPATIBLE_FLAGS_H_
