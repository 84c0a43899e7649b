#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_RANDOM_VECTOR_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_RANDOM_VECTOR_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// The pseudo-random excitation of noise-like concealment: a walk through a
// fixed table of white noise.
class RandomVector {
 public:
  static constexpr size_t kRandomTableSize = 256;
  static const int16_t kRandomTable[kRandomTableSize];

  RandomVector() = default;
  RandomVector(const RandomVector&) = delete;
  RandomVector& operator=(const RandomVector&) = delete;
  virtual ~RandomVector() = default;

  // Seed 777, increment 1.
  virtual void Reset();
  // Writes `length` table entries, advancing the seed by the increment first.
  virtual void Generate(size_t length, int16_t* output);
  // Increment = value, the seed kept.
  void set_seed_increment(int16_t value) { seed_increment_ = value; }
  // Increment = (increment + amount) & 255.
  virtual void IncreaseSeedIncrement(int16_t amount);

 private:
  uint32_t seed_ = 777;
  int16_t seed_increment_ = 1;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_RANDOM_VECTOR_H_
