#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_OPTION_CONFIG_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_OPTION_CONFIG_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <vector>

namespace webrtc {

// Typed options, each type with one fixed id; the set owns at most one value
// per id. Reading an option never set yields the type's default.
struct ExtendedFilterOption {
  static constexpr int kId = 6;
  bool enabled = false;
};
struct DelayAgnosticOption {
  static constexpr int kId = 7;
  bool enabled = false;
};
struct AecReinitOption {
  static constexpr int kId = 8;
  bool enabled = false;
};
struct ExperimentalAgcOption {
  static constexpr int kId = 9;
  bool enabled = false;
  int32_t startup_min_volume = 0;
  int32_t clipped_level_min = 170;
};
struct ExperimentalNsOption {
  static constexpr int kId = 10;
  bool enabled = false;
};
struct BeamformingOption {
  static constexpr int kId = 11;
  struct Point {
    float x, y, z;
  };
  struct Direction {
    float azimuth = 1.5707964f;
    float elevation = 0.f;
    float radius = 1.0f;
  };
  bool enabled = false;
  std::vector<Point> array_geometry;
  Direction target_direction;
};
struct IntelligibilityOption {
  static constexpr int kId = 12;
  bool enabled = false;
};
struct RefinedAdaptiveFilterOption {
  static constexpr int kId = 14;
  bool enabled = false;
};

class OptionConfig {
 public:
  OptionConfig() = default;
  OptionConfig(const OptionConfig&) = delete;
  OptionConfig& operator=(const OptionConfig&) = delete;

  // Takes ownership; replaces (and destroys) a value of the same type.
  template <typename T>
  void Set(T* value) {
    options_[T::kId].reset(new Holder<T>(value));
  }

  // The stored value, or the type's process-wide default.
  template <typename T>
  const T& Get() const {
    auto it = options_.find(T::kId);
    if (it != options_.end() && it->second) {
      const T* value = static_cast<const Holder<T>*>(it->second.get())->value.get();
      if (value) return *value;
    }
    static const T* const default_value = new T();
    return *default_value;
  }

 private:
  struct BaseHolder {
    virtual ~BaseHolder() = default;
  };
  template <typename T>
  struct Holder : BaseHolder {
    explicit Holder(T* v) : value(v) {}
    std::unique_ptr<T> value;
  };

  std::map<int, std::unique_ptr<BaseHolder>> options_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_OPTION_CONFIG_H_
