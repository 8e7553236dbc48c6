/*
 * Runs the dialog program in its own process and turns its outcome into a DialogRun.
 * DialogProgramPath finds the program beside the executable. FileDialogArguments or
 * ColorDialogArguments build its argv, with the program as the first element. RunDialog captures
 * one run, and InterpretDialogRun maps its spawn error, signal, exit status and output to an
 * answer, a failure, or neither for a cancel. A colour answer is text that ParseDialogColor turns
 * into a ColorF.
 */
#include "platform/desktop/dialogs.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/desktop/file_pattern.h"
#include "platform/file_system.h"

namespace s3d::desktop {

namespace {

// the program's exit codes besides 0 (chosen)
constexpr int kCancelled = 1;
// Any other nonzero status is reported as DialogFailureKind::Ended.
constexpr int kNoDisplay = 3;

// cursor over "d[.d]" with optional blanks; advances past it
bool scanNumber(std::string_view& s, double& value) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  // from_chars skips no blanks itself, hence the loops around it; on failure the caller rejects
  // the whole text, so where s was left does not matter.
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc()) return false;
  s.remove_prefix(static_cast<size_t>(ptr - s.data()));
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return true;
}

std::string parentArgument(uint64 parentWindow) { return "--parent=" + std::to_string(parentWindow); }

DialogRun failed(DialogFailureKind kind, const std::string& reason) {
  return DialogRun{none, DialogFailure{kind, String::FromNative(reason)}};
}

}  // namespace

std::string DialogProgramPath() {
  return FileSystem::ParentPath(FileSystem::ModulePath()).toNative() + kDialogProgram;
}

Array<std::string> FileDialogArguments(const std::string& program, bool save, const Array<FileFilter>& filters,
                                       const String& defaultPath, const String& title, uint64 parentWindow) {
  // Each filter gives one --filter followed by its own --pattern arguments, so the program can
  // pair them by order: a filter "Models" with "*.mqo;*.*" becomes --filter=Models --pattern=*.mqo
  // --pattern=*. Names and titles go as UTF-8, paths and patterns as native bytes.
  Array<std::string> args{program, save ? "save" : "open"};
  if (parentWindow != 0) args.push_back(parentArgument(parentWindow));
  if (!title.empty()) args.push_back("--title=" + title.toUTF8());
  if (!defaultPath.empty()) args.push_back("--filename=" + defaultPath.toNative());
  for (const FileFilter& filter : filters) {
    args.push_back("--filter=" + filter.name.toUTF8());
    for (const std::string& pattern : SplitFilePatterns(filter.pattern.toNative())) {
      args.push_back("--pattern=" + pattern);
    }
  }
  return args;
}

Array<std::string> ColorDialogArguments(const std::string& program, const ColorF& initial, uint64 parentWindow) {
  Array<std::string> args{program, "color"};
  if (parentWindow != 0) args.push_back(parentArgument(parentWindow));
  // the Windows colour dialog's own title
  args.emplace_back("--title=色の設定");
  // Only red, green and blue are passed on; the alpha of initial is not sent.
  const Color c(initial);
  char text[64];
  std::snprintf(text, sizeof text, "--color=rgb(%d,%d,%d)", c.r, c.g, c.b);
  args.emplace_back(text);
  return args;
}

Optional<std::string> ReadDialogAnswer(std::string_view output) {
  const size_t end = output.find('\0');
  if (end == std::string_view::npos) return none;
  return std::string(output.substr(0, end));
}

DialogRun InterpretDialogRun(const std::string& program, const ProcessResult& result) {
  // A missing program shows up as the spawn failing with ENOENT, so it is told apart from other
  // start errors before those are checked.
  if (result.spawnError == ENOENT) return failed(DialogFailureKind::NotInstalled, program + " is missing");
  if (result.spawnError != 0) {
    return failed(DialogFailureKind::CannotStart, "cannot start " + program + ": " + std::strerror(result.spawnError));
  }
  if (result.signal != 0) {
    return failed(DialogFailureKind::Ended, program + " was ended by signal " + std::to_string(result.signal));
  }
  // Status 1 is a cancel: answer and failure both stay empty, so RunDialog prints nothing.
  if (result.exitCode == kCancelled) return {};
  if (result.exitCode == kNoDisplay) return failed(DialogFailureKind::NoDisplay, program + " cannot open the display");
  if (result.exitCode != 0) {
    return failed(DialogFailureKind::Ended, program + " ended with exit status " + std::to_string(result.exitCode));
  }
  // Status 0 still needs the NUL terminator: output "/a/b.mqo\0" answers "/a/b.mqo", while "/a/b"
  // with no NUL is taken as cut off.
  Optional<std::string> answer = ReadDialogAnswer(result.output);
  if (!answer) return failed(DialogFailureKind::Ended, program + " ended in the middle of its answer");
  return DialogRun{std::move(answer), none};
}

DialogRun RunDialog(const Array<std::string>& args, const WaitHook& whileWaiting) {
  // args.at(0) is the program, so the messages name the path that was actually run.
  DialogRun run = InterpretDialogRun(args.at(0), RunAndCapture(args, whileWaiting));
  if (run.failure) std::fprintf(stderr, "vantrel: no dialog: %s\n", run.failure->reason.toUTF8().c_str());
  return run;
}

// rgb "(" r "," g "," b ")" | rgba "(" r "," g "," b "," a ")"; r, g, b in 0..255, a in 0..1
Optional<ColorF> ParseDialogColor(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.remove_suffix(1);
  }
  const bool withAlpha = text.starts_with("rgba(");
  if (!withAlpha && !text.starts_with("rgb(")) return none;
  text.remove_prefix(withAlpha ? 5 : 4);
  // Alpha starts at 1 so an rgb answer is opaque.
  double v[4] = {0, 0, 0, 1};
  const int count = withAlpha ? 4 : 3;
  for (int i = 0; i < count; ++i) {
    if (!scanNumber(text, v[i])) return none;
    const char expected = i + 1 < count ? ',' : ')';
    if (text.empty() || text.front() != expected) return none;
    text.remove_prefix(1);
  }
  if (!text.empty()) return none;
  // Channels clamp to 0..255 and scale to 0..1: rgb(255,128,0) gives 1.0, about 0.502 and 0, and
  // rgb(300,-5,0) gives 1.0, 0 and 0; alpha only clamps to 0..1.
  const auto channel = [](double c) { return c < 0 ? 0.0 : (c > 255 ? 1.0 : c / 255.0); };
  const double alpha = v[3] < 0 ? 0.0 : (v[3] > 1 ? 1.0 : v[3]);
  return ColorF(channel(v[0]), channel(v[1]), channel(v[2]), alpha);
}

}  // namespace s3d::desktop
