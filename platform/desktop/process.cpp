/*
 * Starts child programs with posix_spawnp and an explicit argument vector, giving each /dev/null
 * as stdin. RunAndCapture pipes the child's stdout into a string, polling in 20 ms slices so the
 * caller's whileWaiting callback keeps running. Once the pipe closes, it polls waitpid until the
 * child ends. StartDetached only starts the child and leaves reaping to the caller.
 */
#include "platform/desktop/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace s3d::desktop {

namespace {

// The pointers point into argv's strings, so argv must outlive the result; the trailing null ends
// the vector as exec expects.
Array<char*> argvPointers(const Array<std::string>& argv) {
  Array<char*> out;
  for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// The environment with NO_AT_BRIDGE=1 (GTK's accessibility bridge only prints warnings here).
Array<std::string> childEnvironment() {
  Array<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    // Any inherited NO_AT_BRIDGE is dropped so that only the appended setting reaches the child;
    // 13 is the length of the "NO_AT_BRIDGE=" prefix.
    if (std::strncmp(*e, "NO_AT_BRIDGE=", 13) != 0) env.emplace_back(*e);
  }
  env.emplace_back("NO_AT_BRIDGE=1");
  return env;
}

int exitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

ProcessResult RunAndCapture(const Array<std::string>& argv, const std::function<void()>& whileWaiting) {
  ProcessResult result;
  int fds[2];
  // O_CLOEXEC keeps both pipe ends out of the child, apart from the write end that the dup2 action
  // places on its stdout.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    result.spawnError = errno;
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

  const Array<std::string> env = childEnvironment();
  Array<char*> args = argvPointers(argv);
  Array<char*> envp = argvPointers(env);
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (err != 0) {
    ::close(fds[0]);
    result.spawnError = err;
    return result;
  }

  char buffer[4096];
  bool open = true;
  while (open) {
    pollfd p{fds[0], POLLIN, 0};
    // The 20 ms timeout keeps whileWaiting running even while the child writes nothing.
    const int ready = ::poll(&p, 1, 20);
    if (ready > 0) {
      const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
      if (n > 0) {
        result.output.append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        open = false;
      }
    } else if (ready < 0 && errno != EINTR) {
      open = false;
    }
    if (whileWaiting) whileWaiting();
  }
  ::close(fds[0]);

  int status = 0;
  while (true) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    // A waitpid error other than EINTR returns with exitCode still -1.
    if (r < 0 && errno != EINTR) return result;
    if (whileWaiting) whileWaiting();
    ::usleep(20000);
  }
  result.exitCode = exitCodeOf(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

pid_t StartDetached(const Array<std::string>& argv, int& error) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  Array<char*> args = argvPointers(argv);
  pid_t pid = 0;
  // The child inherits this process's environment unchanged, without the NO_AT_BRIDGE setting that
  // RunAndCapture adds.
  error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : 0;
}

}  // namespace s3d::desktop
