#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <memory>
#include <string>

namespace s3d::FileSystem {
namespace {

String workingFolder() {
  std::string buf(256, '\0');
  for (;;) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) {
      buf.resize(std::char_traits<char>::length(buf.c_str()));
      return String::FromNative(buf);
    }
    if (errno != ERANGE || buf.size() > (1u << 20)) return String(u"/");
    buf.resize(buf.size() * 2);
  }
}

// Components of the path made absolute against the working folder: doubled "/" read as one
// and "." dropped, which changes nothing the system reaches; ".." stays, for the kernel to take
// after the links before it.
Array<String> absoluteComponents(const String& path) {
  const String s = path.startsWith(u'/') ? path : String(workingFolder() + u"/" + path);
  Array<String> parts;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == u'/') ++i;
    size_t j = i;
    while (j < s.size() && s[j] != u'/') ++j;
    const std::u16string_view part(s.data() + i, j - i);
    if (!part.empty() && part != u".") parts.emplace_back(part);
    i = j;
  }
  return parts;
}

bool statExists(const std::string& native) {
  struct stat st {};
  return ::stat(native.c_str(), &st) == 0;
}

bool isFolder(const std::string& native) {
  struct stat st {};
  return ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Simple case folding of the letters a Windows file system folds that file names meet:
// ASCII, Latin-1, Greek, Cyrillic and full-width Latin.
char16_t foldCase(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) ||
      (c >= 0x410 && c <= 0x42F) || (c >= 0xFF21 && c <= 0xFF3A))
    return static_cast<char16_t>(c + 0x20);
  if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 0x50);
  return c;
}

String folded(std::u16string_view s) {
  String out(s);
  for (char16_t& c : out) c = foldCase(c);
  return out;
}

// The entry of folder whose name equals name without regard to letter case; of several,
// the first in byte order, so the choice does not depend on the directory's order.
Optional<std::string> findFolded(const std::string& folder, const String& name) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "/" : folder.c_str()), &::closedir);
  if (!dir) return none;
  const String want = folded(name);
  Optional<std::string> best;
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    if (folded(String::FromNative(entry)) != want) continue;
    if (!best || entry < *best) best = entry;
  }
  return best;
}

}  // namespace

String ParentPath(const String& path) {
  if (path.empty()) return String();
  Array<String> parts = absoluteComponents(path);
  // "/m/a.mqo" and "/m/a/" both give "/m/"; "/m/a/.." is the folder "/m/a/../.." is above
  if (!parts.empty() && parts.back() == u"..") {
    parts.emplace_back(u"..");
  } else if (!parts.empty()) {
    parts.pop_back();
  }
  String out(u"/");
  for (const String& p : parts) {
    out += p;
    out += u'/';
  }
  return out;
}

String FileName(const String& path) {
  size_t start = path.size();
  while (start > 0 && path[start - 1] != u'/') --start;
  return String(std::u16string_view(path).substr(start));
}

String BaseName(const String& path) {
  String name = FileName(path);
  const size_t dot = name.rfind(u'.');
  if (dot != String::npos && dot > 0) name.resize(dot);
  return name;
}

Optional<String> Resolve(const String& path) {
  if (path.empty()) return none;
  if (statExists(path.toNative())) return path;

  // component by component, each exact first, then without regard to letter case; ".." is
  // taken by the kernel from the folder reached so far
  std::string current;  // "" stands for the root
  for (const String& part : absoluteComponents(path)) {
    std::string next = current + "/" + part.toNative();
    if (part != u".." && !statExists(next)) {
      const Optional<std::string> entry = findFolded(current, part);
      if (!entry) return none;
      next = current + "/" + *entry;
      if (!statExists(next)) return none;
    }
    current = std::move(next);
  }
  // "a/" names a folder only
  if (path.back() == u'/' && !current.empty() && !isFolder(current)) return none;
  return String::FromNative(current.empty() ? std::string("/") : current);
}

bool Exists(const String& path) { return Resolve(path).has_value(); }

bool IsRegularFile(const String& path) {
  const Optional<String> found = Resolve(path);
  struct stat st {};
  return found && ::stat(found->toNative().c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

OpenedFile OpenRegularFile(const String& path) {
  OpenedFile opened;
  const Optional<String> real = Resolve(path);
  if (!real) {
    opened.error = ReadError::missing;
    return opened;
  }
  // O_NONBLOCK: opening a FIFO with no writer must not wait for one
  const int fd = ::open(real->toNative().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    opened.error = errno == ENOENT ? ReadError::missing
                   : errno == EACCES ? ReadError::permissionDenied
                                     : ReadError::cannotRead;
    opened.systemError = errno;
    return opened;
  }
  struct stat st {};
  const bool known = ::fstat(fd, &st) == 0;
  if (!known || !S_ISREG(st.st_mode)) {
    opened.error = known ? ReadError::notRegularFile : ReadError::cannotRead;
    opened.systemError = known ? 0 : errno;
    ::close(fd);
    return opened;
  }
  opened.fd = fd;
  opened.size = static_cast<uint64>(st.st_size);
  return opened;
}

FileBytes ReadFile(const String& path, uint64 maxBytes) {
  FileBytes result;
  const OpenedFile opened = OpenRegularFile(path);
  if (opened.fd < 0) {
    result.error = opened.error;
    result.systemError = opened.systemError;
    return result;
  }
  const int fd = opened.fd;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  if (opened.size > maxBytes) {
    result.error = ReadError::tooLarge;
    return result;
  }
  try {
    // read straight into the result (no block on the stack, which may be small); what the
    // file gains after its opening is not read
    std::string bytes(static_cast<size_t>(opened.size), '\0');
    size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0) {
        if (errno == EINTR) continue;
        result.error = ReadError::cannotRead;
        result.systemError = errno;
        return result;
      }
      if (n == 0) break;  // it shrank meanwhile
      got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    result.bytes = std::move(bytes);
  } catch (const std::bad_alloc&) {
    result.error = ReadError::outOfMemory;
  }
  return result;
}

const char* Describe(ReadError error) {
  switch (error) {
    case ReadError::none: return "read";
    case ReadError::missing: return "no such file";
    case ReadError::notRegularFile: return "not a regular file";
    case ReadError::tooLarge: return "too large";
    case ReadError::cannotRead: return "cannot be read";
    case ReadError::outOfMemory: return "not enough memory";
    case ReadError::permissionDenied: return "permission denied";
  }
  return "cannot be read";
}

std::string Describe(ReadError error, int systemError) {
  if (error == ReadError::cannotRead && systemError != 0) {
    // the English text whatever the locale (strerror would follow LC_MESSAGES)
    if (const char* text = ::strerrordesc_np(systemError)) return text;
  }
  return Describe(error);
}


String ModulePath() {
  std::string buf(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  if (n <= 0) return String();
  buf.resize(static_cast<size_t>(n));
  return String::FromNative(buf);
}

}  // namespace s3d::FileSystem
