#include "platform/desktop/dialogs.h"

#include <cerrno>
#include <charconv>
#include <cstdio>

#include "platform/desktop/process.h"

namespace s3d::desktop {

namespace {

// Windows patterns separate with ";"; zenity wants spaces. "*.*" matches names without a dot
// on Windows, so it is "*" here.
std::string zenityPatterns(const String& pattern) {
  std::string out;
  for (const String& part : pattern.split(u';')) {
    std::string p = part.trimmed().toUTF8();
    if (p.empty()) continue;
    if (p == "*.*") p = "*";
    if (!out.empty()) out += ' ';
    out += p;
  }
  return out.empty() ? "*" : out;
}

Optional<std::string> runZenity(const Array<std::string>& args, const WaitHook& whileWaiting) {
  const ProcessResult r = RunAndCapture(args, whileWaiting);
  if (r.spawnError == ENOENT) {
    std::fprintf(stderr,
                 "vantrel: zenity is not installed, so no dialog can be shown; install it with: "
                 "sudo apt-get install zenity\n");
    return none;
  }
  if (r.spawnError != 0) {
    std::fprintf(stderr, "vantrel: cannot start zenity (error %d)\n", r.spawnError);
    return none;
  }
  if (r.exitCode != 0) return none;
  std::string out = r.output;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// cursor over "d[.d]" with optional blanks; advances past it
bool scanNumber(std::string_view& s, double& value) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc()) return false;
  s.remove_prefix(static_cast<size_t>(ptr - s.data()));
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return true;
}

std::string colorArgument(const ColorF& c) {
  char text[64];
  std::snprintf(text, sizeof text, "--color=rgb(%d,%d,%d)", Color(c).r, Color(c).g, Color(c).b);
  return text;
}

}  // namespace

Array<std::string> FileDialogArguments(bool save, const Array<FileFilter>& filters, const String& defaultPath,
                                       const String& title) {
  Array<std::string> args{"zenity", "--file-selection"};
  if (save) {
    args.emplace_back("--save");
    args.emplace_back("--confirm-overwrite");
  }
  if (!title.empty()) args.push_back("--title=" + title.toUTF8());
  if (!defaultPath.empty()) args.push_back("--filename=" + defaultPath.toNative());
  for (const FileFilter& filter : filters) {
    args.push_back("--file-filter=" + filter.name.toUTF8() + " | " + zenityPatterns(filter.pattern));
  }
  return args;
}

Optional<String> ZenityOpenFile(const Array<FileFilter>& filters, const String& defaultPath, const String& title,
                                const WaitHook& whileWaiting) {
  const auto out = runZenity(FileDialogArguments(false, filters, defaultPath, title), whileWaiting);
  if (!out || out->empty()) return none;
  return String::FromNative(*out);
}

Optional<String> ZenitySaveFile(const Array<FileFilter>& filters, const String& defaultPath, const String& title,
                                const WaitHook& whileWaiting) {
  const auto out = runZenity(FileDialogArguments(true, filters, defaultPath, title), whileWaiting);
  if (!out || out->empty()) return none;
  return String::FromNative(*out);
}

Optional<ColorF> ZenityColor(const ColorF& initial, const WaitHook& whileWaiting) {
  const auto out = runZenity({"zenity", "--color-selection", colorArgument(initial)}, whileWaiting);
  if (!out) return none;
  return ParseZenityColor(*out);
}

// rgb "(" r "," g "," b ")" | rgba "(" r "," g "," b "," a ")"; r, g, b in 0..255, a in 0..1
Optional<ColorF> ParseZenityColor(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.remove_suffix(1);
  }
  const bool withAlpha = text.starts_with("rgba(");
  if (!withAlpha && !text.starts_with("rgb(")) return none;
  text.remove_prefix(withAlpha ? 5 : 4);
  double v[4] = {0, 0, 0, 1};
  const int count = withAlpha ? 4 : 3;
  for (int i = 0; i < count; ++i) {
    if (!scanNumber(text, v[i])) return none;
    const char expected = i + 1 < count ? ',' : ')';
    if (text.empty() || text.front() != expected) return none;
    text.remove_prefix(1);
  }
  if (!text.empty()) return none;
  const auto channel = [](double c) { return c < 0 ? 0.0 : (c > 255 ? 1.0 : c / 255.0); };
  const double alpha = v[3] < 0 ? 0.0 : (v[3] > 1 ? 1.0 : v[3]);
  return ColorF(channel(v[0]), channel(v[1]), channel(v[2]), alpha);
}

}  // namespace s3d::desktop
