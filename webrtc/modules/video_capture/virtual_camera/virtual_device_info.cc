/*
 * Answers device and mode queries from a constant table compiled into the program. Lookups by
 * unique id go through FindDevice, and an unknown id or an index past the end yields -1 without
 * touching the output arguments.
 */
#include "webrtc/modules/video_capture/virtual_camera/virtual_device_info.h"

#include <iterator>

namespace webrtc {
namespace {

struct Mode {
  int width;
  int height;
  int fps;
  VideoType type;
};

struct Device {
  const char* name;
  const char* unique_id;
  // The size is fixed, and std::size reports 5 even if fewer rows are filled in. A device with
  // fewer modes would list zeroed ones.
  Mode modes[5];
};

constexpr Device kDevices[] = {
    {"KivRTC virtual camera",
     "kiv-virtual-camera-0",
     {{1280, 720, 30, VideoType::kNV12},
      {640, 480, 30, VideoType::kNV12},
      {320, 240, 30, VideoType::kNV12},
      {640, 480, 30, VideoType::kNV21},
      {640, 480, 30, VideoType::kI420}}},
};

// The result points into the static table, so it stays valid and must not be freed.
const Device* FindDevice(const std::string& unique_id) {
  for (const Device& device : kDevices) {
    if (unique_id == device.unique_id) return &device;
  }
  return nullptr;
}

}  // namespace

uint32_t VirtualDeviceInfo::NumberOfDevices() const { return std::size(kDevices); }

int32_t VirtualDeviceInfo::GetDeviceName(uint32_t index, std::string* name,
                                         std::string* unique_id) const {
  // The index is unsigned, so this one comparison covers the whole range.
  if (index >= std::size(kDevices)) return -1;
  *name = kDevices[index].name;
  *unique_id = kDevices[index].unique_id;
  return 0;
}

int32_t VirtualDeviceInfo::NumberOfCapabilities(const std::string& unique_id) const {
  const Device* device = FindDevice(unique_id);
  return device ? static_cast<int32_t>(std::size(device->modes)) : -1;
}

int32_t VirtualDeviceInfo::GetCapability(const std::string& unique_id, uint32_t index,
                                         VideoCaptureCapability* capability) const {
  const Device* device = FindDevice(unique_id);
  // The null test must come first, as the second condition reads through device.
  if (!device || index >= std::size(device->modes)) return -1;
  const Mode& mode = device->modes[index];
  *capability = VideoCaptureCapability();
  capability->width = mode.width;
  capability->height = mode.height;
  // Equal to the width, since the camera's rows have no padding.
  capability->set_source_width(mode.width);
  capability->max_fps = mode.fps;
  capability->video_type = static_cast<int32_t>(mode.type);
  return 0;
}

bool VirtualDeviceInfo::IsKnownDevice(const std::string& unique_id) const {
  return FindDevice(unique_id) != nullptr;
}

}  // namespace webrtc
