#include "platform/binary_writer.h"

#include <algorithm>

#include <fcntl.h>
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

// mkdir -p of every folder above the file.
void createFoldersFor(const std::string& file) {
  for (size_t pos = file.find('/', 1); pos != std::string::npos; pos = file.find('/', pos + 1)) {
    const std::string folder = file.substr(0, pos);
    if (folder.empty() || folder.back() == '/') continue;
    ::mkdir(folder.c_str(), 0777);  // an existing folder is fine; a failure shows at open
  }
}

std::string folderOf(const std::string& file) {
  const size_t slash = file.rfind('/');
  if (slash == std::string::npos) return std::string();
  return file.substr(0, slash + 1);
}

}  // namespace

struct BinaryWriter::State {
  int fd = -1;
  bool good = true;
  bool closed = false;
  bool closeResult = false;
  bool replacing = false;
  std::string tempPath;    // replacing mode: the file written
  std::string targetPath;  // replacing mode: where it goes on success
  std::string buffer;

  State() { buffer.reserve(kBufferBytes); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    if (closed || fd < 0) return;
    if (replacing) {
      // never completed: drop the temporary file, leave the target alone
      ::close(fd);
      ::unlink(tempPath.c_str());
    } else {
      finish();
    }
  }

  bool flush() {
    if (!buffer.empty()) {
      if (good && !writeAll(fd, buffer.data(), buffer.size())) good = false;
      buffer.clear();
    }
    return good;
  }

  bool finish() {
    if (closed) return closeResult;
    closed = true;
    if (fd < 0) return closeResult = false;
    flush();
    if (replacing && good && ::fsync(fd) != 0) good = false;
    if (::close(fd) != 0) good = false;
    fd = -1;
    if (replacing) {
      if (good && ::rename(tempPath.c_str(), targetPath.c_str()) != 0) good = false;
      if (!good) ::unlink(tempPath.c_str());
    }
    return closeResult = good;
  }
};

bool BinaryWriter::open(const String& path) {
  state_.reset();
  const std::string native = path.toUTF8();
  if (native.empty()) return false;
  createFoldersFor(native);
  const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  auto state = std::make_shared<State>();
  state->fd = fd;
  state_ = std::move(state);
  return true;
}

bool BinaryWriter::openReplacing(const String& path) {
  state_.reset();
  std::string target = path.toUTF8();
  if (target.empty() || target.back() == '/') return false;
  createFoldersFor(target);
  // a link is replaced where it points, so the link itself stays
  if (char* real = ::realpath(target.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  mode_t mode = 0666;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return false;  // a folder or a device is not replaced
    mode = st.st_mode & 07777;
  }
  // same folder as the target, so the rename cannot cross file systems
  static std::atomic<unsigned> counter{0};
  const std::string folder = folderOf(target);
  const std::string name = target.substr(folder.size());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".tmp-%ld-%u", static_cast<long>(::getpid()), counter.fetch_add(1));
    // a long target name must not make the temporary one too long for the file system
    const std::string temp = folder + "." + name.substr(0, std::min<size_t>(name.size(), 160)) + suffix;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    // keep the old file's permission bits (open applied the umask to them)
    if (mode != 0666) ::fchmod(fd, mode);
    auto state = std::make_shared<State>();
    state->fd = fd;
    state->replacing = true;
    state->tempPath = temp;
    state->targetPath = target;
    state_ = std::move(state);
    return true;
  }
  return false;
}

bool BinaryWriter::isOpened() const { return state_ && state_->fd >= 0; }

size_t BinaryWriter::write(const void* data, size_t size) {
  if (!state_ || state_->fd < 0 || !state_->good) return 0;
  State& s = *state_;
  if (size == 0) return 0;
  if (s.buffer.size() + size > kBufferBytes) {
    if (!s.flush()) return 0;
    if (size >= kBufferBytes) {
      if (!writeAll(s.fd, static_cast<const char*>(data), size)) {
        s.good = false;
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
