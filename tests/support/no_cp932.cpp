// iconv_open as on a minimal system without glibc's conversion modules: code page 932 cannot
// be opened, every other pair is opened by the real iconv_open. Preloaded into a program
// under test, or linked into a test binary, where it takes the place of the C library's.
#include <dlfcn.h>
#include <iconv.h>
#include <strings.h>

#include <cerrno>
#include <cstring>

extern "C" iconv_t iconv_open(const char* to, const char* from) {
  if (strcasecmp(to, "CP932") == 0 || strcasecmp(from, "CP932") == 0) {
    errno = EINVAL;
    return reinterpret_cast<iconv_t>(-1);
  }
  using Open = iconv_t (*)(const char*, const char*);
  static const Open real = [] {
    Open open = nullptr;
    void* symbol = dlsym(RTLD_NEXT, "iconv_open");
    std::memcpy(&open, &symbol, sizeof open);
    return open;
  }();
  return real(to, from);
}
