#include "platform/interrupt_cleanup.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>

namespace s3d {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSlots = 16;
constexpr size_t kPathBytes = 4096;

enum SlotState : int { kFree, kFilling, kInUse };

struct Slot {
  std::atomic<int> state{kFree};
  char path[kPathBytes];
};

Slot slots[kSlots];
struct sigaction previous[std::size(kSignals)];

const struct sigaction* previousFor(int signal) {
  for (size_t i = 0; i < std::size(kSignals); ++i)
    if (kSignals[i] == signal) return &previous[i];
  return nullptr;
}

// Only async-signal-safe calls: unlink, sigaction, raise.
void onInterrupt(int signal, siginfo_t* info, void* context) {
  const struct sigaction* before = previousFor(signal);
  if (before == nullptr) return;
  if ((before->sa_flags & SA_SIGINFO) != 0) {
    before->sa_sigaction(signal, info, context);
    return;
  }
  if (before->sa_handler == SIG_IGN) return;
  if (before->sa_handler != SIG_DFL) {
    before->sa_handler(signal);
    return;
  }
  for (Slot& slot : slots)
    if (slot.state.load(std::memory_order_acquire) == kInUse) ::unlink(slot.path);
  // die of the signal as before, so the parent sees how the process ended
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
}

void installHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (size_t i = 0; i < std::size(kSignals); ++i) {
      struct sigaction action {};
      action.sa_sigaction = &onInterrupt;
      action.sa_flags = SA_SIGINFO | SA_RESTART;
      sigemptyset(&action.sa_mask);
      for (const int s : kSignals) sigaddset(&action.sa_mask, s);
      ::sigaction(kSignals[i], &action, &previous[i]);
    }
  });
}

}  // namespace

int RemoveOnInterrupt(const std::string& path) {
  if (path.size() >= kPathBytes) return -1;
  installHandlers();
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acq_rel)) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].state.store(kInUse, std::memory_order_release);
    return i;
  }
  return -1;
}

void ForgetOnInterrupt(int ticket) {
  if (ticket < 0 || ticket >= kSlots) return;
  slots[ticket].state.store(kFree, std::memory_order_release);
}

}  // namespace s3d
