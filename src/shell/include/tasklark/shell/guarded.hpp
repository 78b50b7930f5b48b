#pragma once
// A value behind its own lock. Waiters are served in the order they asked (a ticket lock), and the
// lock becomes poisoned when a holder leaves it through an exception, or when a holder says so.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <utility>

#include "tasklark/shell/result.hpp"

namespace tasklark::shell {

inline constexpr const char* kPoisonedLock = "poisoned lock: another task failed inside";

template <class T>
class Guarded {
 public:
  class Lock {
   public:
    Lock(Lock&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)), exceptions_(other.exceptions_) {}
    Lock& operator=(Lock&&) = delete;
    ~Lock() {
      if (!owner_) return;
      if (std::uncaught_exceptions() > exceptions_) owner_->poison();
      owner_->release();
    }
    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }
    // Marks the lock poisoned: the holder failed halfway and the value may be inconsistent.
    void poison() const { owner_->poison(); }

   private:
    friend class Guarded;
    explicit Lock(Guarded* owner) : owner_(owner), exceptions_(std::uncaught_exceptions()) {}
    Guarded* owner_;
    int exceptions_;
  };

  template <class... Args>
  explicit Guarded(Args&&... args) : value_(std::forward<Args>(args)...) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // Waits for the lock; a poisoned lock answers kPoisonedLock and is not held.
  Result<Lock> lock() {
    std::unique_lock guard(mutex_);
    const std::uint64_t ticket = next_ticket_++;
    turn_.wait(guard, [&] { return serving_ == ticket; });
    if (poisoned_) {
      ++serving_;
      turn_.notify_all();
      return Error{kPoisonedLock};
    }
    return Lock(this);
  }

  void poison() {
    std::lock_guard guard(mutex_);
    poisoned_ = true;
  }
  bool poisoned() const {
    std::lock_guard guard(mutex_);
    return poisoned_;
  }
  // How many hold the lock or wait for it.
  std::uint64_t queued() const {
    std::lock_guard guard(mutex_);
    return next_ticket_ - serving_;
  }

 private:
  void release() {
    std::lock_guard guard(mutex_);
    ++serving_;
    turn_.notify_all();
  }

  mutable std::mutex mutex_;
  std::condition_variable turn_;
  std::uint64_t next_ticket_ = 0;
  std::uint64_t serving_ = 0;
  bool poisoned_ = false;
  T value_;
};

}  // namespace tasklark::shell
