/*
 * Starts this same executable again as a child and collects its stdout, exit status, wall time and
 * rusage. runSelf wires the child's stdout to a pipe, reads it to the end, then reaps the child
 * with wait4 for its resources. keepToOneCore narrows the calling process's CPU affinity to one
 * allowed core.
 */
#include "tools/bench/self_child.h"

#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

extern char** environ;

namespace vantrel::bench {

ChildRun runSelf(const std::vector<std::string>& args) {
  ChildRun result;
  int fds[2];
  if (::pipe(fds) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, stdout becomes the pipe's write end and the read end is closed.
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  // The running binary is found through /proc, so the child is this build whatever its install
  // path.
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // argv needs mutable char pointers, so the words are copied first.
  std::vector<std::string> words = args;
  std::vector<char*> argv = {self.data()};
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const auto start = std::chrono::steady_clock::now();
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  char buf[256];
  for (ssize_t n; spawned == 0 && (n = ::read(fds[0], buf, sizeof buf)) > 0;) result.out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  // When spawning failed, nothing was read and ok stays false.
  if (spawned != 0) return result;
  int status = 0;
  struct rusage usage {};
  // wait4 reaps the child and gives its own rusage in one call.
  if (::wait4(pid, &status, 0, &usage) != pid) return result;
  result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  // ru_maxrss is in KiB
  result.peakMb = static_cast<double>(usage.ru_maxrss) * 1024.0 / 1e6;
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  result.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  return result;
}

bool keepToOneCore() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
  // The first core that the current mask allows is chosen; an empty mask returns false.
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return ::sched_setaffinity(0, sizeof one, &one) == 0;
  }
  return false;
}

}  // namespace vantrel::bench
