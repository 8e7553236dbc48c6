// A program started by a test with an argument vector (never a shell), its standard input and
// output on pipes, so the test can wait for a line it prints, signal it and see how it ended.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace vantrel::test {

class ChildProcess {
 public:
  explicit ChildProcess(std::vector<std::string> args) {
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
  }
  ~ChildProcess() {
    closeInput();
    if (stdout_ >= 0) ::close(stdout_);
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      wait();
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool started() const { return pid_ > 0; }

  // True once the program has printed line (without its line feed); false at its end of
  // output or after the timeout.
  bool waitForLine(const std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      for (size_t end; (end = output_.find('\n')) != std::string::npos;) {
        const std::string got = output_.substr(0, end);
        output_.erase(0, end + 1);
        if (got == line) return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{stdout_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char block[256];
      const ssize_t n = ::read(stdout_, block, sizeof block);
      if (n <= 0) return false;
      output_.append(block, static_cast<size_t>(n));
    }
  }

  // Everything the program prints from now until it closes its output.
  std::string readAll() {
    char block[4096];
    for (ssize_t n; (n = ::read(stdout_, block, sizeof block)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      output_.append(block, static_cast<size_t>(n));
    }
    return std::exchange(output_, std::string());
  }

  void closeInput() {
    if (stdin_ >= 0) ::close(stdin_);
    stdin_ = -1;
  }

  void signal(int number) const { ::kill(pid_, number); }

  // The wait status (WIFEXITED, WTERMSIG, ...).
  int wait() {
    if (waited_) return status_;
    while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    waited_ = true;
    return status_;
  }

  // The wait status once the program has ended; empty while it still runs.
  std::optional<int> tryWait() {
    if (waited_) return status_;
    const pid_t ended = ::waitpid(pid_, &status_, WNOHANG);
    if (ended == 0 || (ended < 0 && errno == EINTR)) return std::nullopt;
    waited_ = true;
    return status_;
  }

  // True when one of the program's open files lies in folder (a path ending in "/"), as its
  // /proc entry shows it: an unnamed O_TMPFILE file shows as "folder/#inode (deleted)". A file
  // open under the name except (one already renamed into place) does not count.
  bool hasFileOpenIn(const std::string& folder, const std::string& except = "") const {
    const std::string fds = "/proc/" + std::to_string(pid_) + "/fd";
    DIR* dir = ::opendir(fds.c_str());
    if (dir == nullptr) return false;
    bool found = false;
    while (const dirent* e = ::readdir(dir)) {
      char target[4096];
      const ssize_t n = ::readlink((fds + "/" + e->d_name).c_str(), target, sizeof target);
      const std::string path(target, n > 0 ? static_cast<size_t>(n) : 0);
      if (n > 0 && path.rfind(folder, 0) == 0 && path != except) found = true;
    }
    ::closedir(dir);
    return found;
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  int status_ = 0;
  bool waited_ = false;
  std::string output_;
};

}  // namespace vantrel::test
