#ifndef WEBRTC_RTC_BASE_SIGSLOT_H_
#define WEBRTC_RTC_BASE_SIGSLOT_H_

// Signals and slots: a signal is a list of connections, each a receiver
// object and one of its member functions. Emitting calls the connections in
// connection order. A receiver derives from has_slots<>, which disconnects it
// from every signal when it is destroyed; a signal disconnects all of its
// receivers when it is destroyed.
//
// While a signal emits, a receiver may disconnect itself or others, connect
// new receivers (they are called from the next emission on), emit the signal
// again, or destroy the object that owns the signal.
//
// Thread policies: multi_threaded_local gives the signal (or receiver) its
// own recursive lock, held while connecting, disconnecting and emitting, so
// another thread may connect while the owning thread emits, and a signal and
// its receiver may be destroyed on two threads at once; single_threaded
// takes no lock and is for objects used on one thread only.
//
// Lock order: a signal's lock before its receivers' locks, never the other
// way round. A receiver's lock guards only its list of signals and is never
// held while a signal's lock is taken.

#include <cstring>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace sigslot {

class single_threaded {
 public:
  class scoped_lock {
   public:
    explicit scoped_lock(single_threaded*) {}
  };
  // No lock to order against.
  std::shared_ptr<std::recursive_mutex> shared_mutex() const { return nullptr; }
};

class multi_threaded_local {
 public:
  multi_threaded_local() : mutex_(std::make_shared<std::recursive_mutex>()) {}
  multi_threaded_local(const multi_threaded_local&) = delete;
  multi_threaded_local& operator=(const multi_threaded_local&) = delete;

  // Holds the lock. The lock outlives its owner while held, so a receiver
  // may destroy the signal that is calling it.
  class scoped_lock {
   public:
    explicit scoped_lock(multi_threaded_local* policy)
        : mutex_(policy->mutex_) {
      mutex_->lock();
    }
    ~scoped_lock() { mutex_->unlock(); }
    scoped_lock(const scoped_lock&) = delete;
    scoped_lock& operator=(const scoped_lock&) = delete;

   private:
    std::shared_ptr<std::recursive_mutex> mutex_;
  };

  // The lock itself, which stays valid for as long as it is referenced.
  std::shared_ptr<std::recursive_mutex> shared_mutex() const { return mutex_; }

 private:
  std::shared_ptr<std::recursive_mutex> mutex_;
};

using default_policy = multi_threaded_local;

class _signal_base_interface;

// What a signal sees of a receiver.
class has_slots_interface {
 public:
  virtual void signal_connect(_signal_base_interface* sender) = 0;
  virtual void signal_disconnect(_signal_base_interface* sender) = 0;
  virtual void disconnect_all() = 0;

 protected:
  virtual ~has_slots_interface() = default;
};

// What a receiver sees of a signal.
class _signal_base_interface {
 public:
  // Drops every connection to |receiver| without telling the receiver.
  virtual void slot_disconnect(has_slots_interface* receiver) = 0;
  // The signal's lock, or null when it takes none.
  virtual std::shared_ptr<std::recursive_mutex> connections_mutex() const = 0;

 protected:
  virtual ~_signal_base_interface() = default;
};

// Receiver base: remembers the signals it is connected to.
template <class mt_policy = default_policy>
class has_slots : public has_slots_interface {
 public:
  has_slots() = default;
  // Connections belong to one object; a copy would not be connected.
  has_slots(const has_slots&) = delete;
  has_slots& operator=(const has_slots&) = delete;
  ~has_slots() override { has_slots::disconnect_all(); }

  void signal_connect(_signal_base_interface* sender) override {
    typename mt_policy::scoped_lock lock(&policy_);
    senders_.insert(sender);
  }

  void signal_disconnect(_signal_base_interface* sender) override {
    typename mt_policy::scoped_lock lock(&policy_);
    senders_.erase(sender);
  }

  // Disconnects from every signal.
  void disconnect_all() override {
    // A signal calls signal_connect and signal_disconnect with its own lock
    // held, so the signal's lock is taken first here too, with this lock
    // released meanwhile. A signal in senders_ is alive while this lock is
    // held (it leaves senders_ before it goes), and while its own lock is
    // held once it has been found in senders_ again under that lock.
    for (;;) {
      _signal_base_interface* sender;
      std::shared_ptr<std::recursive_mutex> sender_mutex;
      {
        typename mt_policy::scoped_lock lock(&policy_);
        if (senders_.empty())
          return;
        sender = *senders_.begin();
        sender_mutex = sender->connections_mutex();
        if (!sender_mutex)
          senders_.erase(senders_.begin());
      }
      if (!sender_mutex) {
        sender->slot_disconnect(this);
        continue;
      }
      std::lock_guard<std::recursive_mutex> sender_lock(*sender_mutex);
      {
        typename mt_policy::scoped_lock lock(&policy_);
        auto it = senders_.find(sender);
        // Gone meanwhile, or another signal now at the same address.
        if (it == senders_.end() || sender->connections_mutex() != sender_mutex)
          continue;
        senders_.erase(it);
      }
      sender->slot_disconnect(this);
    }
  }

 private:
  std::set<_signal_base_interface*> senders_;
  mt_policy policy_;
};

template <class mt_policy, typename... Args>
class signal_with_thread_policy : public _signal_base_interface {
 public:
  signal_with_thread_policy() = default;
  signal_with_thread_policy(const signal_with_thread_policy&) = delete;
  signal_with_thread_policy& operator=(const signal_with_thread_policy&) =
      delete;

  ~signal_with_thread_policy() override {
    typename mt_policy::scoped_lock lock(&policy_);
    disconnect_all();
    // Tell every emission in progress (a receiver is destroying us) to stop.
    for (Emission* e = emission_; e != nullptr; e = e->outer)
      e->signal_destroyed = true;
  }

  // Appends a connection of |receiver|'s |method|. |Receiver| must derive
  // from has_slots<> and from |Owner|.
  template <class Receiver, class Owner>
  void connect(Receiver* receiver, void (Owner::*method)(Args...)) {
    typename mt_policy::scoped_lock lock(&policy_);
    using Method = void (Owner::*)(Args...);
    static_assert(sizeof(Method) <= sizeof(Connection::method),
                  "member function pointer too large");
    Connection connection;
    connection.dest = receiver;
    connection.alive = true;
    connection.object = receiver;
    std::memcpy(connection.method, &method, sizeof(Method));
    connection.invoke = &Invoke<Receiver, Method>;
    connection.forget = ForgetterOf(receiver);
    connections_.push_back(connection);
    TellConnected(receiver, this);
  }

  // Drops every connection of |receiver|.
  void disconnect(has_slots_interface* receiver) {
    typename mt_policy::scoped_lock lock(&policy_);
    if (Forgetter forget = DropConnectionsOf(receiver))
      forget(receiver, this);
  }

  void disconnect_all() {
    typename mt_policy::scoped_lock lock(&policy_);
    std::map<has_slots_interface*, Forgetter> receivers;
    for (Connection& c : connections_) {
      if (c.alive)
        receivers.emplace(c.dest, c.forget);
      c.alive = false;
    }
    EraseDeadUnlessEmitting();
    for (const auto& [receiver, forget] : receivers)
      forget(receiver, this);
  }

  bool is_empty() const {
    typename mt_policy::scoped_lock lock(&policy_);
    for (const Connection& c : connections_) {
      if (c.alive)
        return false;
    }
    return true;
  }

  void slot_disconnect(has_slots_interface* receiver) override {
    typename mt_policy::scoped_lock lock(&policy_);
    DropConnectionsOf(receiver);
  }

  std::shared_ptr<std::recursive_mutex> connections_mutex() const override {
    return policy_.shared_mutex();
  }

  // Calls every connection present when the emission starts, in order.
  void emit(Args... args) {
    typename mt_policy::scoped_lock lock(&policy_);
    if (connections_.empty())
      return;
    Emission emission{false, emission_};
    emission_ = &emission;
    const auto last = std::prev(connections_.end());
    for (auto it = connections_.begin();; ++it) {
      if (it->alive) {
        // A copy: the receiver may destroy the connection while it runs.
        const Connection connection = *it;
        connection.invoke(connection.object, connection.method, args...);
        if (emission.signal_destroyed)
          return;  // Nothing of this object may be touched any more.
      }
      if (it == last)
        break;
    }
    emission_ = emission.outer;
    EraseDeadUnlessEmitting();
  }

  void operator()(Args... args) { emit(args...); }

 private:
  // Receivers are told of connections through their has_slots<> part
  // directly, never through their vtable: a receiver being destroyed on
  // another thread rewrites its vtable pointer meanwhile.
  using Forgetter = void (*)(has_slots_interface* receiver,
                             _signal_base_interface* sender);
  template <class Policy>
  static void TellConnected(has_slots<Policy>* receiver,
                            _signal_base_interface* sender) {
    receiver->has_slots<Policy>::signal_connect(sender);
  }
  template <class Policy>
  static void Forget(has_slots_interface* receiver,
                     _signal_base_interface* sender) {
    static_cast<has_slots<Policy>*>(receiver)
        ->has_slots<Policy>::signal_disconnect(sender);
  }
  template <class Policy>
  static Forgetter ForgetterOf(has_slots<Policy>*) {
    return &Forget<Policy>;
  }

  struct Connection {
    has_slots_interface* dest;
    bool alive;
    void* object;
    unsigned char method[2 * sizeof(void*)];
    void (*invoke)(void* object, const unsigned char* method, Args... args);
    Forgetter forget;
  };

  template <class Receiver, class Method>
  static void Invoke(void* object, const unsigned char* stored, Args... args) {
    Method method;
    std::memcpy(&method, stored, sizeof(Method));
    (static_cast<Receiver*>(object)->*method)(args...);
  }
  // One record per emission in progress (emissions nest when a receiver
  // emits the same signal).
  struct Emission {
    bool signal_destroyed;
    Emission* outer;
  };

  // Connections are only marked while an emission walks the list, and
  // erased when the outermost emission ends. Returns how to tell |receiver|,
  // or null when it had no connection.
  Forgetter DropConnectionsOf(has_slots_interface* receiver) {
    Forgetter found = nullptr;
    for (Connection& c : connections_) {
      if (c.alive && c.dest == receiver) {
        c.alive = false;
        found = c.forget;
      }
    }
    EraseDeadUnlessEmitting();
    return found;
  }

  void EraseDeadUnlessEmitting() {
    if (emission_ != nullptr)
      return;
    connections_.remove_if([](const Connection& c) { return !c.alive; });
  }

  std::list<Connection> connections_;
  Emission* emission_ = nullptr;
  mutable mt_policy policy_;
};

template <typename... Args>
using signal = signal_with_thread_policy<default_policy, Args...>;

template <class mt_policy = default_policy>
using signal0 = signal_with_thread_policy<mt_policy>;
template <class A1, class mt_policy = default_policy>
using signal1 = signal_with_thread_policy<mt_policy, A1>;
template <class A1, class A2, class mt_policy = default_policy>
using signal2 = signal_with_thread_policy<mt_policy, A1, A2>;
template <class A1, class A2, class A3, class mt_policy = default_policy>
using signal3 = signal_with_thread_policy<mt_policy, A1, A2, A3>;
template <class A1, class A2, class A3, class A4,
          class mt_policy = default_policy>
using signal4 = signal_with_thread_policy<mt_policy, A1, A2, A3, A4>;
template <class A1, class A2, class A3, class A4, class A5,
          class mt_policy = default_policy>
using signal5 = signal_with_thread_policy<mt_policy, A1, A2, A3, A4, A5>;
template <class A1, class A2, class A3, class A4, class A5, class A6,
          class mt_policy = default_policy>
using signal6 = signal_with_thread_policy<mt_policy, A1, A2, A3, A4, A5, A6>;
template <class A1, class A2, class A3, class A4, class A5, class A6,
          class A7, class mt_policy = default_policy>
using signal7 =
    signal_with_thread_policy<mt_policy, A1, A2, A3, A4, A5, A6, A7>;
template <class A1, class A2, class A3, class A4, class A5, class A6,
          class A7, class A8, class mt_policy = default_policy>
using signal8 =
    signal_with_thread_policy<mt_policy, A1, A2, A3, A4, A5, A6, A7, A8>;

}  // namespace sigslot

#endif  // WEBRTC_RTC_BASE_SIGSLOT_H_
