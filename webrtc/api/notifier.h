#ifndef WEBRTC_API_NOTIFIER_H_
#define WEBRTC_API_NOTIFIER_H_

#include <algorithm>
#include <list>

#include "webrtc/api/mediastreaminterface.h"

namespace webrtc {

// The observer list that streams, tracks and sources embed. An observer
// registered twice is told twice; each unregistration removes one entry.
template <class T>
class Notifier : public T {
 public:
  Notifier() = default;

  void RegisterObserver(ChangeObserver* observer) override {
    observers_.push_back(observer);
  }
  void UnregisterObserver(ChangeObserver* observer) override {
    auto it = std::find(observers_.begin(), observers_.end(), observer);
    if (it != observers_.end())
      observers_.erase(it);
  }

 protected:
  // Tells a copy of the list, so an observer may register or unregister
  // itself or others while it is told.
  void FireOnChanged() {
    std::list<ChangeObserver*> observers = observers_;
    for (ChangeObserver* observer : observers)
      observer->OnChanged();
  }

 private:
  std::list<ChangeObserver*> observers_;
};

}  // namespace webrtc

#endif  // WEBRTC_API_NOTIFIER_H_
