// The export's steps: build, tip bones, side files, limits, write.
#include "pmd/export.h"

#include "platform/binary_writer.h"
#include "platform/file_system.h"
#include "pmd/build.h"
#include "pmd/limits.h"
#include "pmd/settings.h"
#include "pmd/writer.h"

namespace vantrel {

String exportBasePath(const String& modelPath) {
  return s3d::FileSystem::ParentPath(modelPath) + u"/" + s3d::FileSystem::BaseName(modelPath);
}

PmdData buildExportData(const ConvertedModel& model, const ExportOptions& options) {
  PmdData pmd;
  model.buildPmdData(pmd);
  markTipBones(pmd);
  const String base = exportBasePath(model.path);
  // the readers' results do not matter: a missing or broken side file leaves the data as is
  if (options.applySettings) {
    const String settings = base + u".xml";
    readBoneSettings(pmd, settings);
    readIkSettings(pmd, settings);
    readFrameSettings(pmd, settings);
    readHeaderSettings(pmd, settings);
  }
  if (options.applyComments) {
    readComment(pmd, base + u"_ja.txt");
    readEnglishComment(pmd, base + u"_en.txt");
  }
  return pmd;
}

bool commitPmdFile(s3d::BinaryWriter& writer, bool allWritten) {
  // close() would rename the temporary file over the target, so a short write must never reach it
  if (!allWritten) {
    writer = s3d::BinaryWriter();
    return false;
  }
  return writer.close();
}

PmdWriteResult writePmdFile(const PmdData& pmd, const String& path) {
  if (Optional<String> beyond = checkPmdLimits(pmd)) return {false, u"beyond a PMD limit: " + *beyond};
  s3d::BinaryWriter writer;
  if (!writer.openReplacing(path)) return {false, u"cannot write " + path + u": cannot create the file"};
  const bool allWritten = writePmd(pmd, writer);
  if (!commitPmdFile(writer, allWritten)) return {false, u"cannot write " + path};
  return {true, {}};
}

}  // namespace vantrel
