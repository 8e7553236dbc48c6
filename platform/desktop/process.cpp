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
    if (std::strncmp(*e, "NO_AT_BRIDGE=", 13) != 0) env.emplace_back(*e);
  }
  env.emplace_back("NO_AT_BRIDGE=1");
  return env;
}

int exitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

ProcessResult RunAndCapture(const Array<std::string>& argv, const std::function<void()>& whileWaiting) {
  ProcessResult result;
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    result.spawnError = errno;
    return result;
  }
  if (::pipe2(err, O_CLOEXEC) != 0) {
    result.spawnError = errno;
    ::close(out[0]);
    ::close(out[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

  const Array<std::string> env = childEnvironment();
  Array<char*> args = argvPointers(argv);
  Array<char*> envp = argvPointers(env);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  if (spawned != 0) {
    ::close(out[0]);
    ::close(err[0]);
    result.spawnError = spawned;
    return result;
  }

  // both pipes are drained until the child closes them, so it never blocks on a full one
  pollfd p[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&result.output, &result.errors};
  char buffer[4096];
  while (p[0].fd >= 0 || p[1].fd >= 0) {
    const int ready = ::poll(p, 2, 20);
    if (ready < 0 && errno != EINTR) break;
    for (int k = 0; ready > 0 && k < 2; ++k) {
      if (p[k].fd < 0 || p[k].revents == 0) continue;
      const ssize_t n = ::read(p[k].fd, buffer, sizeof buffer);
      if (n > 0) {
        if (k == 0 || result.errors.size() < kMaxErrorBytes) into[k]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(p[k].fd);
        p[k].fd = -1;
      }
    }
    if (whileWaiting) whileWaiting();
  }
  for (const pollfd& f : p)
    if (f.fd >= 0) ::close(f.fd);

  int status = 0;
  while (true) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) return result;
    if (whileWaiting) whileWaiting();
    ::usleep(20000);
  }
  result.exitCode = exitCodeOf(status);
  return result;
}

pid_t StartDetached(const Array<std::string>& argv, int& error) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  Array<char*> args = argvPointers(argv);
  pid_t pid = 0;
  error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : 0;
}

}  // namespace s3d::desktop
