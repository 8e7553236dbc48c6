// vantrel-convert: converts an MQO file into a PMD file without the window, with the load and
// export steps of the application and the panels' initial choices as defaults.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "convert/converted_model.h"
#include "mqo/document.h"
#include "platform/encoding.h"
#include "pmd/export.h"
#include "pmd/limits.h"
#include "convert/load_model.h"

namespace {

using vantrel::String;

constexpr const char* kUsage =
    "usage: vantrel-convert [options] INPUT.mqo OUTPUT.pmd\n"
    "\n"
    "Converts a Metasequoia text model into a PMD model.\n"
    "\n"
    "options:\n"
    "  --scale 1|0.125|0.1   scale of every position (default 0.125)\n"
    "  --cut 0|1|2           cutting of polygons: 0 simple, 1 fan, 2 projection (default 2)\n"
    "  --double-sided        add the back faces of double-sided materials\n"
    "  --settings            apply the settings file INPUT's base name + .xml\n"
    "  --comment             apply the comment files INPUT's base name + _ja.txt / _en.txt\n"
    "  --help                show this help\n";

struct Arguments {
  vantrel::LoadOptions load;
  vantrel::ExportOptions exportOptions;
  std::string input;
  std::string output;
};

// Paths and names from the settings file may hold line breaks; the message stays one line.
std::string oneLine(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return text;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "vantrel-convert: %s\n", oneLine(message).c_str());
  return 1;
}

void warn(const vantrel::Notice& notice) {
  std::fprintf(stderr, "vantrel-convert: warning: %s\n", oneLine(notice.english.toUTF8()).c_str());
}

int usageError(const std::string& message) {
  std::fprintf(stderr, "vantrel-convert: %s (see --help)\n", oneLine(message).c_str());
  return 2;
}

bool parseScale(std::string_view text, double& scale) {
  for (double allowed : {1.0, 0.125, 0.1}) {
    const std::string s(text);
    char* end = nullptr;
    const double value = std::strtod(s.c_str(), &end);
    if (!s.empty() && *end == '\0' && value == allowed) {
      scale = allowed;
      return true;
    }
  }
  return false;
}

// Returns 0 when the arguments were read, else the exit code (help, usage error).
int parseArguments(int argc, char** argv, Arguments& args, bool& helpShown) {
  std::string positional[2];
  int positionalCount = 0;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool takesValue = arg == "--scale" || arg == "--cut";
    if (!optionsEnded && takesValue && i + 1 >= argc) return usageError(std::string(arg) + " needs a value");
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      if (positionalCount == 2) return usageError("too many arguments");
      positional[positionalCount++] = std::string(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      helpShown = true;
      return 0;
    } else if (arg == "--scale") {
      if (!parseScale(argv[++i], args.load.scale)) return usageError("--scale takes 1, 0.125 or 0.1");
    } else if (arg == "--cut") {
      const std::string_view v = argv[++i];
      if (v.size() != 1 || v[0] < '0' || v[0] > '2') return usageError("--cut takes 0, 1 or 2");
      args.load.cutting = v[0] - '0';
    } else if (arg == "--double-sided") {
      args.load.doubleSided = true;
    } else if (arg == "--settings") {
      args.exportOptions.applySettings = true;
    } else if (arg == "--comment") {
      args.exportOptions.applyComments = true;
    } else {
      return usageError("unknown option " + std::string(arg));
    }
  }
  if (positionalCount != 2) return usageError("INPUT.mqo and OUTPUT.pmd are needed");
  args.input = positional[0];
  args.output = positional[1];
  return 0;
}

int convert(Arguments args) {
  const String input = String::FromNative(args.input);
  const String output = String::FromNative(args.output);

  // a PMD file holds only the textures' names: no image is opened, no drawable mesh made
  args.load.use = vantrel::ConversionUse::exportOnly;
  args.load.objectLimit = vantrel::kMaxPmdBones;
  vantrel::ConvertedModel model;
  const vantrel::LoadResult loaded = vantrel::loadConvertedModel(input, args.load, model);
  if (loaded.status != vantrel::LoadStatus::loaded) return fail(loaded.reason.english.toUTF8());
  if (const auto refused = vantrel::vertexLimitRefusal(model)) return fail(refused->english.toUTF8());

  const vantrel::PreparedExport prepared = vantrel::prepareExport(model, args.exportOptions);
  const vantrel::PmdWriteResult result = vantrel::writePmdFile(prepared, output);
  if (!result.written) return fail(result.reason.english.toUTF8());
  // a failure is said in its one line; what a written file lost, after it is written
  for (const vantrel::Notice& notice : loaded.warnings) warn(notice);
  for (const vantrel::Notice& notice : result.warnings) warn(notice);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  bool helpShown = false;
  if (const int code = parseArguments(argc, argv, args, helpShown); code != 0 || helpShown) return code;
  try {
    return convert(std::move(args));
  } catch (const std::bad_alloc&) {
    // the load and the export say so themselves; this is for whatever else runs out
    return fail("not enough memory");
  } catch (const s3d::encoding::CodePage932Unavailable& e) {
    return fail(e.what());  // likewise for what else needs code page 932
  }
}
