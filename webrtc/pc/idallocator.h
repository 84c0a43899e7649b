#ifndef WEBRTC_PC_IDALLOCATOR_H_
#define WEBRTC_PC_IDALLOCATOR_H_

#include <set>

namespace cricket {

// Keeps the ids of one offer unique within [min_id, max_id]: payload types
// of the audio, video and data codecs, or header extension ids. Ids outside
// the range are neither checked nor reserved. A colliding id is replaced by
// the highest free one; the search only moves down.
class IdAllocator {
 public:
  IdAllocator(int min_id, int max_id)
      : min_id_(min_id), max_id_(max_id), next_id_(max_id) {}
  IdAllocator(const IdAllocator&) = delete;
  IdAllocator& operator=(const IdAllocator&) = delete;

  // Records |record|'s id, renumbering it when taken ("Duplicate id found.
  // Reassigning from X to Y"). False when no id is left: the caller drops
  // the record (it never gets an id outside the range).
  template <class T>
  bool Claim(T* record) {
    if (record->id > max_id_ || record->id < min_id_) return true;
    if (taken_.insert(record->id).second) return true;
    return Reassign("Duplicate id found.", &record->id);
  }

  // Keeps |id| from every record from now on, silently.
  void Reserve(int id) { taken_.insert(id); }

  // Gives |record| a fresh id even when its own is free, logging |reason|.
  template <class T>
  bool ClaimNew(const char* reason, T* record) {
    return Reassign(reason, &record->id);
  }

 private:
  bool Reassign(const char* reason, int* id);

  const int min_id_;
  const int max_id_;
  int next_id_;
  std::set<int> taken_;
};

}  // namespace cricket

#endif  // WEBRTC_PC_IDALLOCATOR_H_
