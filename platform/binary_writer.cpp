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

std::string lastComponent(const std::string& file) { return file.substr(folderOf(file).size()); }

// The folder of a path, opened as a descriptor: every later look at the target and the final
// link or rename go through it, so that what is checked is where the file goes, whatever is
// swapped for the folder's path meanwhile. from: where a relative path starts.
int openFolder(int from, const std::string& file) {
  const std::string folder = folderOf(file);
  return ::openat(from, folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// A hidden name beside the target in folder that does not exist yet, made by create (which
// returns the descriptor, or -1 with errno set). -1 when none could be made.
template <typename Create>
int makeTemporaryName(const std::string& name, std::string& temp, Create create) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".tmp-%ld-%u", static_cast<long>(::getpid()), counter.fetch_add(1));
    // a long target name must not make the temporary one too long for the file system
    temp = "." + name.substr(0, std::min<size_t>(name.size(), 160)) + suffix;
    const int fd = create(temp);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Gives the unnamed file open on fd the name within folder; fails when it exists.
bool linkUnnamed(int fd, int folder, const std::string& name) {
  char proc[64];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, proc, folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno == EEXIST) return false;
  // without /proc: the descriptor itself (needs CAP_DAC_READ_SEARCH)
  return ::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0;
}

// What a name in a folder is right now: the file it names (a link itself, not followed: a
// rename replaces the entry), or, where there is none, the folder and the name.
struct Reached {
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;  // empty for a file that exists
  bool operator==(const Reached&) const = default;
};

Optional<Reached> reachedIn(int folder, const std::string& name) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return Reached{st.st_dev, st.st_ino, {}};
  if (errno != ENOENT || ::fstat(folder, &st) != 0) return none;
  return Reached{st.st_dev, st.st_ino, name};
}

// The same for a file that was read, found as the system resolves its path.
Optional<Reached> reachedBy(const String& path) {
  const std::string native = FileSystem::Resolve(path).value_or(path).toNative();
  struct stat st {};
  if (::stat(native.c_str(), &st) == 0) return Reached{st.st_dev, st.st_ino, {}};
  const std::string name = lastComponent(native);
  if (errno != ENOENT || name.empty() || name == "." || name == "..") return none;
  const int folder = openFolder(AT_FDCWD, native);
  if (folder < 0) return none;
  Optional<Reached> reached = ::fstat(folder, &st) == 0 ? Optional<Reached>(Reached{st.st_dev, st.st_ino, name}) : none;
  ::close(folder);
  return reached;
}

// Puts the complete unnamed file in the target's place: linked straight in when there is no
// target yet, else linked under a temporary name (registered for removal on a signal) and
// renamed over it.
bool linkInPlace(int fd, int folder, const std::string& name, int ticket) {
  if (linkUnnamed(fd, folder, name)) return true;
  if (errno != EEXIST) return false;
  const InterruptsHeld held;
  std::string temp;
  const int made = makeTemporaryName(name, temp, [&](const std::string& candidate) {
    return linkUnnamed(fd, folder, candidate) ? 0 : -1;
  });
  if (made < 0) return false;
  RemoveFileOnInterrupt(ticket, temp, fd);
  if (::renameat(folder, temp.c_str(), folder, name.c_str()) == 0) return true;
  const int renameError = errno;
  ::unlinkat(folder, temp.c_str(), 0);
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
  int folder = -1;                 // replacing mode: the target's folder, opened once
  std::string targetName;          // replacing mode: the target's name in it
  std::string tempName;            // replacing mode with a named temporary: the file written
  int interruptTicket = -1;        // its leftovers' registration for removal on a signal
  Array<std::string> createdFolders;  // made for the target; removed when it is not written
  Array<String> neverReplaced;     // replacing mode: files the target must not turn out to be
  Optional<size_t> refusedFor;     // the one it turned out to be
  std::string buffer;

  State() { buffer.reserve(kBufferBytes); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    if (!closed && fd >= 0) {
      if (replacing) {
        // never completed: drop the temporary file, leave the target alone
        ::close(fd);
        fd = -1;
        dropTemporary();
      } else {
        finish();
      }
    }
    if (folder >= 0) ::close(folder);
  }

  // Records the first failure with the system's error number for it (0 when it gave none).
  void fail(int systemError) {
    if (good) error = systemError;
    good = false;
  }

  // Right before the new file goes in place (the folders made, the writing done): is the
  // target, as it is in the folder the file goes into, one of the files never to be replaced?
  void refuseNeverReplaced() {
    const Optional<Reached> target = reachedIn(folder, targetName);
    for (size_t i = 0; i < neverReplaced.size() && good; ++i) {
      const Optional<Reached> read = reachedBy(neverReplaced[i]);
      if (!target || !read || !(*target == *read)) continue;
      fail(0);
      refusedFor = i;
    }
  }

  void dropTemporary() {
    const InterruptsHeld held;
    if (!tempName.empty()) ::unlinkat(folder, tempName.c_str(), 0);
    tempName.clear();
    removeFolders(createdFolders);
    ForgetOnInterrupt(interruptTicket);
    interruptTicket = -1;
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
    if (unnamed && good && !linkInPlace(fd, folder, targetName, interruptTicket)) fail(errno);
    if (::close(fd) != 0) fail(errno);
    fd = -1;
    if (replacing && !unnamed && good) {
      const InterruptsHeld held;
      if (::renameat(folder, tempName.c_str(), folder, targetName.c_str()) != 0) fail(errno);
      if (good) tempName.clear();
    }
    if (replacing && good) {
      // the folders hold the file now
      ForgetOnInterrupt(interruptTicket);
      interruptTicket = -1;
      createdFolders.clear();
    }
    if (replacing && !good) dropTemporary();
    return closeResult = good;
  }
};

namespace {

// Why a file could not be made in folders that could not all be made: their reason first.
int creationError(int folderError) { return errno == ENOENT && folderError != 0 ? folderError : errno; }

// Follows the links at the end of name within folder, each from its own folder (replacing
// folder's descriptor as it goes): the folder and name of the file that writing reaches,
// which need not exist. False, errno set, when a folder on the way cannot be opened or the
// links loop.
bool followLinksIn(int& folder, std::string& name) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::string target(4096, '\0');
    const ssize_t n = ::readlinkat(folder, name.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<size_t>(n) >= target.size()) {
      errno = n < 0 ? errno : ENAMETOOLONG;
      return false;
    }
    target.resize(static_cast<size_t>(n));
    if (target.back() == '/') {
      errno = EISDIR;
      return false;
    }
    if (target.find('/') != std::string::npos) {
      const int next = openFolder(target.front() == '/' ? AT_FDCWD : folder, target);
      if (next < 0) return false;
      ::close(folder);
      folder = next;
    }
    name = lastComponent(target);
  }
  errno = ELOOP;
  return false;
}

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
  // no signal between making the folders and registering them, nor before the temporary file
  // is registered too
  const InterruptsHeld held;
  int folderError = 0;
  state->createdFolders = createFoldersFor(given, folderError);
  state->folder = openFolder(AT_FDCWD, given);
  if (state->folder < 0) {
    state->fail(creationError(folderError));
    removeFolders(state->createdFolders);
    return false;
  }
  // a link is replaced where it points, so the link itself stays
  state->targetName = lastComponent(given);
  if (!followLinksIn(state->folder, state->targetName)) {
    state->fail(errno);
    state->dropTemporary();
    return false;
  }
  state->interruptTicket = RemoveOnInterrupt(state->folder, state->createdFolders);
  mode_t mode = 0666;
  struct stat st {};
  const bool exists = ::fstatat(state->folder, state->targetName.c_str(), &st, 0) == 0;
  // a folder or a device is not replaced
  if (exists && !S_ISREG(st.st_mode)) {
    state->fail(S_ISDIR(st.st_mode) ? EISDIR : 0);
    state->dropTemporary();
    return false;
  }
  if (exists) mode = st.st_mode & 07777;
  // in the target's folder, so that linking and renaming stay within one file system
  int fd = -1;
  if (temporary == ReplacingTemporary::unnamedWhereSupported) {
    fd = ::openat(state->folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    state->unnamed = fd >= 0;
  }
  if (fd < 0) {
    fd = makeTemporaryName(state->targetName, state->tempName, [&](const std::string& name) {
      return ::openat(state->folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    });
    if (fd >= 0) RemoveFileOnInterrupt(state->interruptTicket, state->tempName, fd);
  }
  if (fd < 0) {
    state->fail(creationError(folderError));
    state->tempName.clear();
    state->dropTemporary();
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
