#include "platform/interrupt_cleanup.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace s3d {
namespace {

// Signals from outside whose default action ends the process, then those of a fault, which
// are never held back.
constexpr int kOutsideSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                                   SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR};
constexpr int kFaultSignals[] = {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};
constexpr int kMaxSignal = 65;

constexpr int kSlots = 16;
constexpr size_t kPathBytes = 4096;
constexpr int kMaxFolders = 64;

enum SlotState : int { kFree, kFilling, kInUse };

struct Slot {
  std::atomic<int> state{kFree};
  int folder = -1;
  std::atomic<int> name{-1};  // which of names holds the temporary file within folder; -1 none
  std::atomic<int> fd{-1};    // the temporary file's descriptor
  char names[2][kPathBytes];
  char folders[kPathBytes];   // the innermost folder made
  size_t folderEnds[kMaxFolders];  // where each made folder's path ends within folders
  int folderCount = 0;
};

Slot slots[kSlots];
struct sigaction previous[kMaxSignal];

template <class F>
void forEachSignal(F&& f) {
  for (const int s : kOutsideSignals) f(s);
  for (const int s : kFaultSignals) f(s);
  for (int s = SIGRTMIN; s <= SIGRTMAX && s < kMaxSignal; ++s) f(s);
}

// Only async-signal-safe calls: unlinkat, rmdir, getpid, sigaction, raise.
void removeLeftovers() {
  for (Slot& slot : slots) {
    if (slot.state.load(std::memory_order_acquire) != kInUse) continue;
    const int name = slot.name.load(std::memory_order_acquire);
    const int fd = slot.fd.load(std::memory_order_acquire);
    if (fd >= 0) ::close(fd);
    if (name >= 0) ::unlinkat(slot.folder, slot.names[name], 0);
    // innermost first, each cut out of the path in place: nothing is read after this
    for (int i = slot.folderCount; i-- > 0;) {
      slot.folders[slot.folderEnds[i]] = '\0';
      ::rmdir(slot.folders);
    }
  }
}

void onSignal(int signal, siginfo_t* info, void* context) {
  const struct sigaction& before = previous[signal];
  if ((before.sa_flags & SA_SIGINFO) != 0) {
    before.sa_sigaction(signal, info, context);
    return;
  }
  if (before.sa_handler == SIG_IGN) return;
  if (before.sa_handler != SIG_DFL) {
    before.sa_handler(signal);
    return;
  }
  // the kernel's for the file-size limit names this process as its sender: the write fails
  // with EFBIG and says so
  if (signal == SIGXFSZ && info != nullptr && info->si_code == SI_USER && info->si_pid == ::getpid()) return;
  removeLeftovers();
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
    struct sigaction action {};
    action.sa_sigaction = &onSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    forEachSignal([&](int s) { sigaddset(&action.sa_mask, s); });
    forEachSignal([&](int s) { ::sigaction(s, &action, &previous[s]); });
  });
}

bool copyName(char* to, const std::string& from) {
  if (from.size() >= kPathBytes) return false;
  std::memcpy(to, from.c_str(), from.size() + 1);
  return true;
}

}  // namespace

int RemoveOnInterrupt(int folder, const Array<std::string>& createdFolders) {
  installHandlers();
  if (createdFolders.size() > static_cast<size_t>(kMaxFolders)) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acq_rel)) continue;
    Slot& slot = slots[i];
    slot.folder = folder;
    slot.name.store(-1, std::memory_order_release);
    slot.fd.store(-1, std::memory_order_release);
    bool fits = copyName(slot.folders, createdFolders.empty() ? "" : createdFolders.back());
    slot.folderCount = 0;
    for (const std::string& made : createdFolders) {
      // each made folder begins the innermost one's path
      fits = fits && std::strncmp(made.c_str(), slot.folders, made.size()) == 0;
      slot.folderEnds[slot.folderCount++] = made.size();
    }
    if (!fits) {
      slot.state.store(kFree, std::memory_order_release);
      return -1;
    }
    slot.state.store(kInUse, std::memory_order_release);
    return i;
  }
  return -1;
}

void RemoveFileOnInterrupt(int ticket, const std::string& name, int fd) {
  if (ticket < 0 || ticket >= kSlots) return;
  Slot& slot = slots[ticket];
  slot.fd.store(fd, std::memory_order_release);
  if (name.empty() || name.size() >= kPathBytes) {
    slot.name.store(-1, std::memory_order_release);
    return;
  }
  // into the buffer the handler is not looking at, then switched to
  const int next = slot.name.load(std::memory_order_acquire) == 0 ? 1 : 0;
  std::memcpy(slot.names[next], name.c_str(), name.size() + 1);
  slot.name.store(next, std::memory_order_release);
}

void ForgetOnInterrupt(int ticket) {
  if (ticket < 0 || ticket >= kSlots) return;
  slots[ticket].state.store(kFree, std::memory_order_release);
}

InterruptsHeld::InterruptsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (const int s : kOutsideSignals) sigaddset(&held, s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&held, s);
  ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

InterruptsHeld::~InterruptsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace s3d
