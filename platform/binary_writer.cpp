#include "platform/binary_writer.h"

#include "platform/file_system.h"
#include "platform/interrupt_cleanup.h"

#include <algorithm>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace s3d {
namespace {

constexpr size_t kBufferBytes = 64 * 1024;

// write() of all bytes, retrying on EINTR and short writes.
bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t r = ::write(fd, data, size);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) return false;
    data += r;
    size -= static_cast<size_t>(r);
  }
  return true;
}

// mkdir -p of every folder above the file; the folders it made, outermost first. Why the last
// one that could not be made failed goes to error (an existing folder is fine).
Array<std::string> createFoldersFor(const std::string& file, int& error) {
  Array<std::string> created;
  error = 0;
  for (size_t pos = file.find('/', 1); pos != std::string::npos; pos = file.find('/', pos + 1)) {
    const std::string folder = file.substr(0, pos);
    if (folder.empty() || folder.back() == '/') continue;
    if (::mkdir(folder.c_str(), 0777) == 0) {
      created.push_back(folder);
    } else if (errno != EEXIST) {
      error = errno;
    }
  }
  return created;
}

// Undoes createFoldersFor after a failed write; a folder something else has been put into
// meanwhile is not empty and stays.
void removeFolders(Array<std::string>& created) {
  for (auto it = created.rbegin(); it != created.rend(); ++it) ::rmdir(it->c_str());
  created.clear();
}

std::string folderOf(const std::string& file) {
  const size_t slash = file.rfind('/');
  if (slash == std::string::npos) return std::string();
  return file.substr(0, slash + 1);
}

// A hidden name beside the target that does not exist yet, made by create (which returns
// the descriptor, or -1 with errno set). -1 when none could be made.
template <typename Create>
int makeTemporaryName(const std::string& target, std::string& temp, Create create) {
  static std::atomic<unsigned> counter{0};
  const std::string folder = folderOf(target);
  const std::string name = target.substr(folder.size());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".tmp-%ld-%u", static_cast<long>(::getpid()), counter.fetch_add(1));
    // a long target name must not make the temporary one too long for the file system
    temp = folder + "." + name.substr(0, std::min<size_t>(name.size(), 160)) + suffix;
    const int fd = create(temp);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Gives the unnamed file open on fd the name path; fails when path exists.
bool linkUnnamed(int fd, const std::string& path) {
  char proc[64];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, proc, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno == EEXIST) return false;
  // without /proc: the descriptor itself (needs CAP_DAC_READ_SEARCH)
  return ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
}

// SIGINT, SIGTERM and SIGHUP wait while it lives: between linking the finished file under a
// temporary name and renaming it over the target, no interruption may leave that name behind.
class InterruptsHeld {
 public:
  InterruptsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, s);
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  ~InterruptsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t previous_{};
};

// Puts the complete unnamed file in the target's place: linked straight in when there is no
// target yet, else linked under a temporary name and renamed over it.
bool linkInPlace(int fd, const std::string& target) {
  if (linkUnnamed(fd, target)) return true;
  if (errno != EEXIST) return false;
  const InterruptsHeld held;
  std::string temp;
  const int made = makeTemporaryName(target, temp, [fd](const std::string& name) {
    return linkUnnamed(fd, name) ? 0 : -1;
  });
  if (made < 0) return false;
  if (::rename(temp.c_str(), target.c_str()) == 0) return true;
  const int renameError = errno;
  ::unlink(temp.c_str());
  errno = renameError;
  return false;
}

}  // namespace

struct BinaryWriter::State {
  int fd = -1;
  bool good = true;
  int error = 0;                   // errno of the first failure
  bool closed = false;
  bool closeResult = false;
  bool replacing = false;
  bool unnamed = false;            // replacing mode: an O_TMPFILE file, no name until complete
  std::string tempPath;            // replacing mode with a named temporary: the file written
  int interruptTicket = -1;        // its registration for removal on SIGINT, SIGTERM, SIGHUP
  std::string targetPath;          // replacing mode: where it goes on success
  Array<std::string> createdFolders;  // made for the target; removed when it is not written
  Array<String> neverReplaced;     // replacing mode: files the target must not turn out to be
  Optional<size_t> refusedFor;     // the one it turned out to be
  std::string buffer;

  State() { buffer.reserve(kBufferBytes); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    if (closed || fd < 0) return;
    if (replacing) {
      // never completed: drop the temporary file, leave the target alone
      ::close(fd);
      dropTemporary();
    } else {
      finish();
    }
  }

  // Records the first failure with the system's error number for it (0 when it gave none).
  void fail(int systemError) {
    if (good) error = systemError;
    good = false;
  }

  // Right before the new file goes in place: is the target, as the system resolves it now, one
  // of the files never to be replaced?
  void refuseNeverReplaced() {
    for (size_t i = 0; i < neverReplaced.size() && good; ++i) {
      if (!FileSystem::SameFile(String::FromNative(targetPath), neverReplaced[i])) continue;
      fail(0);
      refusedFor = i;
    }
  }

  void dropTemporary() {
    if (!tempPath.empty()) ::unlink(tempPath.c_str());
    ForgetOnInterrupt(interruptTicket);
    removeFolders(createdFolders);
  }

  bool flush() {
    if (!buffer.empty()) {
      if (good && !writeAll(fd, buffer.data(), buffer.size())) fail(errno);
      buffer.clear();
    }
    return good;
  }

  bool finish() {
    if (closed) return closeResult;
    closed = true;
    if (fd < 0) return closeResult = false;
    flush();
    if (replacing && good && ::fsync(fd) != 0) fail(errno);
    if (replacing && good) refuseNeverReplaced();
    if (unnamed && good && !linkInPlace(fd, targetPath)) fail(errno);
    if (::close(fd) != 0) fail(errno);
    fd = -1;
    if (replacing && !unnamed) {
      if (good && ::rename(tempPath.c_str(), targetPath.c_str()) != 0) fail(errno);
      if (good) {
        ForgetOnInterrupt(interruptTicket);
        tempPath.clear();
      }
    }
    if (replacing && !good) dropTemporary();
    return closeResult = good;
  }
};

namespace {

// Why a file could not be made in folders that could not all be made: their reason first.
int creationError(int folderError) { return errno == ENOENT && folderError != 0 ? folderError : errno; }

}  // namespace

bool BinaryWriter::open(const String& path) {
  auto state = std::make_shared<State>();
  state_ = state;
  const std::string native = path.toNative();
  if (native.empty()) {
    state->fail(ENOENT);
    return false;
  }
  int folderError = 0;
  Array<std::string> created = createFoldersFor(native, folderError);
  const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    state->fail(creationError(folderError));
    removeFolders(created);
    return false;
  }
  state->fd = fd;
  return true;
}

bool BinaryWriter::openReplacing(const String& path, ReplacingTemporary temporary) {
  auto state = std::make_shared<State>();
  state_ = state;
  state->replacing = true;
  const std::string given = path.toNative();
  if (given.empty() || given.back() == '/') {
    state->fail(given.empty() ? ENOENT : EISDIR);
    return false;
  }
  // what the path reaches as the system follows it (a link in /proc to a pipe names no file)
  struct stat reached {};
  if (::stat(given.c_str(), &reached) == 0 && !S_ISREG(reached.st_mode)) {
    state->fail(S_ISDIR(reached.st_mode) ? EISDIR : 0);
    return false;
  }
  int folderError = 0;
  state->createdFolders = createFoldersFor(given, folderError);
  // a link is replaced where it points, so the link itself stays
  const std::string target = FileSystem::FollowLinks(path).toNative();
  mode_t mode = 0666;
  struct stat st {};
  const bool exists = !target.empty() && ::stat(target.c_str(), &st) == 0;
  // a folder or a device is not replaced
  if (target.empty() || (exists && !S_ISREG(st.st_mode))) {
    state->fail(target.empty() ? ELOOP : S_ISDIR(st.st_mode) ? EISDIR : 0);
    removeFolders(state->createdFolders);
    return false;
  }
  if (exists) mode = st.st_mode & 07777;
  state->targetPath = target;
  // in the target's folder, so that linking and renaming stay within one file system
  const std::string folder = folderOf(target);
  int fd = -1;
  if (temporary == ReplacingTemporary::unnamedWhereSupported) {
    fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    state->unnamed = fd >= 0;
  }
  if (fd < 0) {
    fd = makeTemporaryName(target, state->tempPath, [mode](const std::string& name) {
      return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    });
    if (fd >= 0) state->interruptTicket = RemoveOnInterrupt(state->tempPath);
  }
  if (fd < 0) {
    state->fail(creationError(folderError));
    removeFolders(state->createdFolders);
    return false;
  }
  // keep the old file's permission bits, 0666 too (open applied the umask to them)
  if (exists) ::fchmod(fd, mode);
  state->fd = fd;
  return true;
}

void BinaryWriter::neverReplace(Array<String> paths) {
  if (state_) state_->neverReplaced = std::move(paths);
}

Optional<size_t> BinaryWriter::refusedFor() const { return state_ ? state_->refusedFor : none; }

int BinaryWriter::error() const { return state_ ? state_->error : 0; }

bool BinaryWriter::isOpened() const { return state_ && state_->fd >= 0; }

size_t BinaryWriter::write(const void* data, size_t size) {
  if (!state_ || state_->fd < 0 || !state_->good) return 0;
  State& s = *state_;
  if (size == 0) return 0;
  if (s.buffer.size() + size > kBufferBytes) {
    if (!s.flush()) return 0;
    if (size >= kBufferBytes) {
      if (!writeAll(s.fd, static_cast<const char*>(data), size)) {
        s.fail(errno);
        return 0;
      }
      return size;
    }
  }
  s.buffer.append(static_cast<const char*>(data), size);
  return size;
}

bool BinaryWriter::close() { return state_ ? state_->finish() : false; }

bool BinaryWriter::ok() const { return state_ && state_->good && (state_->fd >= 0 || state_->closeResult); }

}  // namespace s3d
