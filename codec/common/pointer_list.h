#ifndef CODEC_COMMON_POINTER_LIST_H_
#define CODEC_COMMON_POINTER_LIST_H_

// An ordered list of pointers the list does not own, for the thread pool's
// task and worker lists and the task managers' task lists. Room for 50 at
// the first append, doubled whenever an append finds it full; a failed
// allocation fails the append and leaves the list as it was. Not locked:
// each user guards its own lists.

#include <stdint.h>
#include <string.h>

#include <new>

namespace wels {

template <typename T>
class CWelsPointerList {
 public:
  static constexpr int32_t kInitialCapacity = 50;

  CWelsPointerList() = default;
  ~CWelsPointerList() { delete[] nodes_; }
  CWelsPointerList(const CWelsPointerList&) = delete;
  CWelsPointerList& operator=(const CWelsPointerList&) = delete;

  // Appends any pointer, null and repeats included; false when out of memory.
  bool Append(T* item) {
    if (count_ == capacity_ && !Grow()) return false;
    nodes_[count_++] = item;
    return true;
  }
  // Appends a pointer that is neither null nor already listed.
  bool AppendUnique(T* item) {
    if (item == nullptr || Find(item) >= 0) return false;
    return Append(item);
  }
  // The first element, removed; null when empty.
  T* PopFront() {
    if (count_ == 0) return nullptr;
    T* front = nodes_[0];
    Erase(0);
    return front;
  }
  // Removes the first occurrence of `item`; false when it is not listed.
  bool Remove(T* item) {
    const int32_t at = Find(item);
    if (at < 0) return false;
    Erase(at);
    return true;
  }
  T* At(int32_t index) const { return index >= 0 && index < count_ ? nodes_[index] : nullptr; }
  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }

 private:
  int32_t Find(T* item) const {
    for (int32_t i = 0; i < count_; ++i) {
      if (nodes_[i] == item) return i;
    }
    return -1;
  }
  void Erase(int32_t at) {
    memmove(nodes_ + at, nodes_ + at + 1, sizeof(T*) * static_cast<size_t>(count_ - at - 1));
    --count_;
  }
  bool Grow() {
    const int32_t capacity = capacity_ == 0 ? kInitialCapacity : capacity_ * 2;
    T** nodes = new (std::nothrow) T*[capacity];
    if (nodes == nullptr) return false;
    if (count_ != 0) memcpy(nodes, nodes_, sizeof(T*) * static_cast<size_t>(count_));
    delete[] nodes_;
    nodes_ = nodes;
    capacity_ = capacity;
    return true;
  }

  T** nodes_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

}  // namespace wels

#endif  // CODEC_COMMON_POINTER_LIST_H_
