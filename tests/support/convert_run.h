// vantrel-convert run by a test as a program, with an argument vector (never a shell): how it
// ended and what it printed.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace vantrel::test {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

struct ConvertRun {
  int status = -1;  // the exit code; -1 when it did not exit on its own (a signal)
  std::string out;
  std::string err;
  long peakKib = 0;  // its peak resident size
};

struct ConvertSetting {
  std::vector<std::string> env{};  // "NAME=value", added to the environment of the run
  std::string cwd{};               // the working folder it runs in, when given
  rlim_t addressSpaceBytes = 0;  // its address space limited to this, when not 0
  std::vector<std::pair<int, rlim_t>> limits{};  // further limits: {RLIMIT_NOFILE, 4}, {RLIMIT_STACK, 64 << 10}
  bool stdoutPipe = false;  // its standard output a pipe (that never blocks it) instead of a file; out stays empty
};

namespace detail {

inline std::string readWhole(int fd) {
  std::string text;
  char block[4096];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, block, sizeof block, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text.append(block, static_cast<size_t>(n));
    at += n;
  }
}

}  // namespace detail

// Runs VANTREL_CONVERT_BIN with args. A fork and exec, as posix_spawn cannot limit the child's
// address space; the child calls only what is safe after a fork. Its output goes to files in
// memory, so neither stream can fill up and stall it.
inline ConvertRun runConvert(std::vector<std::string> args, const ConvertSetting& setting = {}) {
  args.insert(args.begin(), VANTREL_CONVERT_BIN);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> added = setting.env;
  std::vector<char*> envp;
  for (std::string& e : added) envp.push_back(e.data());
  for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
  envp.push_back(nullptr);

  ConvertRun run;
  int out = ::memfd_create("vantrel-convert stdout", MFD_CLOEXEC);
  int pipeEnds[2] = {-1, -1};
  if (setting.stdoutPipe && out >= 0 && ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) == 0) {
    ::close(out);
    out = pipeEnds[1];
  }
  const int err = ::memfd_create("vantrel-convert stderr", MFD_CLOEXEC);
  const pid_t pid = out >= 0 && err >= 0 ? ::fork() : -1;
  if (pid == 0) {
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::closefrom(3);  // what the test runner left open does not count against its limits
    if (!setting.cwd.empty() && ::chdir(setting.cwd.c_str()) != 0) ::_exit(127);
    if (setting.addressSpaceBytes != 0) {
      const rlimit limit{setting.addressSpaceBytes, setting.addressSpaceBytes};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    for (const auto& [resource, value] : setting.limits) {
      const rlimit limit{value, value};
      ::setrlimit(resource, &limit);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (pid > 0) {
    int status = -1;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.peakKib = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (pipeEnds[0] < 0) run.out = detail::readWhole(out);
    run.err = detail::readWhole(err);
  }
  if (out >= 0) ::close(out);
  if (pipeEnds[0] >= 0) ::close(pipeEnds[0]);
  if (err >= 0) ::close(err);
  return run;
}

}  // namespace vantrel::test
