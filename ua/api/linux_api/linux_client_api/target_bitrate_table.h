#ifndef UA_API_LINUX_API_LINUX_CLIENT_API_TARGET_BITRATE_TABLE_H_
#define UA_API_LINUX_API_LINUX_CLIENT_API_TARGET_BITRATE_TABLE_H_

// Bitrate range for a published video of the given size and frame rate, in
// kbit/s: a fixed table by pixel count and frame rate, interpolated between
// its points and extrapolated beyond its last ones. `upper` is 2 × `lower`.
// A zero width or height counts as 640×480; a frame rate outside 1..119 as 15.
void GetTargetBitrateRange(int width, int height, int fps, int* lower, int* upper);

#endif  // UA_API_LINUX_API_LINUX_CLIENT_API_TARGET_BITRATE_TABLE_H_
