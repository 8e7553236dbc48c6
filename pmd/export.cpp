// The export's steps: build, tip bones, side files, limits, write.
#include "pmd/export.h"

#include <new>

#include "convert/system_reason.h"
#include "platform/binary_writer.h"
#include "platform/encoding.h"
#include "platform/file_system.h"
#include "pmd/build.h"
#include "pmd/cut_names.h"
#include "pmd/ik_chains.h"
#include "pmd/limits.h"
#include "pmd/side_files.h"
#include "pmd/texture_names.h"
#include "pmd/user_defined_names.h"
#include "pmd/writer.h"

namespace vantrel {

String exportBasePath(const String& modelPath) {
  return s3d::FileSystem::ParentPath(modelPath) + s3d::FileSystem::BaseName(modelPath);
}

PreparedExport prepareExport(const ConvertedModel& model, const ExportOptions& options) {
  PreparedExport prepared;
  try {
    prepared.modelPath = model.path;
    PmdData& pmd = prepared.pmd;
    buildPmdData(model, pmd);
    markTipBones(pmd);
    applySideFiles(prepared, exportBasePath(model.path), options);
    if (!prepared.failure) {
      for (const Array<Notice>& kind :
           {userDefinedAreaWarnings(pmd), textureNameWarnings(pmd), cutNameWarnings(pmd), ikChainWarnings(pmd)})
        prepared.warnings.insert(prepared.warnings.end(), kind.begin(), kind.end());
    }
  } catch (const std::bad_alloc&) {
    prepared = PreparedExport();
    prepared.failure = notEnoughMemory(u"export " + model.path);
  } catch (const s3d::encoding::CodePage932Unavailable& e) {
    prepared = PreparedExport();
    prepared.failure =
        noCodePage932(u"cannot export " + model.path + u", whose names are written in code page 932", e.systemError());
  }
  return prepared;
}

bool commitPmdFile(s3d::BinaryWriter& writer, bool allWritten) {
  // close() would put the new file in the target's place, so a short write must never reach it
  if (!allWritten) {
    writer = s3d::BinaryWriter();
    return false;
  }
  return writer.close();
}

namespace {

Optional<Notice> saidBeyondPmdLimit(Optional<Notice> beyond) {
  if (beyond) beyond->english = u"beyond a PMD limit: " + beyond->english;
  return beyond;
}

Optional<Notice> beyondPmdLimit(const PmdData& pmd) { return saidBeyondPmdLimit(checkPmdLimits(pmd)); }

// "cannot write P: cannot create the file: Read-only file system"; the system says nothing of
// a target that is a device or a FIFO
Notice cannotCreate(const String& path, int error) {
  const Notice why = error != 0 ? systemReason(error) : Notice{u"not a regular file", u"通常のファイルではありません"};
  return {u"cannot write " + path + u": cannot create the file: " + why.english,
          u"ファイルを作れません (" + why.japanese + u")"};
}

// "cannot write P: No space left on device"
Notice cannotWrite(const String& path, int error) {
  if (error == 0) return {u"cannot write " + path, u"書き込めません"};
  const Notice why = systemReason(error);
  return {u"cannot write " + path + u": " + why.english, u"書き込めません (" + why.japanese + u")"};
}

// The output turned out to be neverReplaced[index]: the model (0) or a side file read for it.
Notice isReadForTheExport(const String& path, size_t index) {
  if (index == 0) return {u"cannot write " + path + u": it is the input model", u"入力のモデルには書き出せません"};
  return {u"cannot write " + path + u": it is a side file read for the model",
          u"モデルの設定ファイルやコメントファイルには書き出せません"};
}

PmdWriteResult writeReplacing(const PmdData& pmd, const String& path, Array<String> neverReplaced) {
  PmdWriteResult result;
  if (Optional<Notice> beyond = beyondPmdLimit(pmd)) {
    result.reason = *beyond;
    return result;
  }
  try {
    // the writer is released unclosed when memory runs out: the target stays as it was
    s3d::BinaryWriter writer;
    if (!writer.openReplacing(path)) {
      result.reason = cannotCreate(path, writer.error());
      return result;
    }
    writer.neverReplace(std::move(neverReplaced));
    const bool allWritten = writePmd(pmd, writer);
    const int writeError = writer.error();
    if (!commitPmdFile(writer, allWritten)) {
      if (const Optional<size_t> kept = writer.refusedFor()) {
        result.reason = isReadForTheExport(path, *kept);
      } else {
        result.reason = cannotWrite(path, allWritten ? writer.error() : writeError);
      }
      return result;
    }
  } catch (const std::bad_alloc&) {
    result.reason = notEnoughMemory(u"write " + path);
    return result;
  } catch (const s3d::encoding::CodePage932Unavailable& e) {
    result.reason = noCodePage932(u"cannot write " + path + u", whose names are in code page 932", e.systemError());
    return result;
  }
  result.written = true;
  return result;
}

}  // namespace

Optional<Notice> vertexLimitRefusal(const ConvertedModel& model) {
  size_t vertices = 0;
  for (const ModelPart& part : model.parts) vertices += part.meshData.vertices.size();
  return saidBeyondPmdLimit(checkVertexCount(vertices));
}

Optional<Notice> modelLimitRefusal(const ConvertedModel& model) {
  // with the vertices in bounds the PMD data built to look at the rest stays small
  if (Optional<Notice> vertices = vertexLimitRefusal(model)) return vertices;
  try {
    PmdData pmd;
    buildPmdData(model, pmd);
    markTipBones(pmd);
    return beyondPmdLimit(pmd);
  } catch (const s3d::encoding::CodePage932Unavailable&) {
    return s3d::none;  // the names need code page 932: the export says so itself
  }
}

PmdWriteResult writePmdFile(const PmdData& pmd, const String& path) { return writeReplacing(pmd, path, {}); }

Optional<Notice> exportRefusal(const PreparedExport& prepared) {
  if (prepared.failure) return prepared.failure;
  return beyondPmdLimit(prepared.pmd);
}

PmdWriteResult writePmdFile(const PreparedExport& prepared, const String& path) {
  if (prepared.failure) {
    PmdWriteResult result;
    result.reason = *prepared.failure;
    return result;
  }
  // what the export read: the model first, then its side files
  Array<String> neverReplaced = {prepared.modelPath};
  neverReplaced.insert(neverReplaced.end(), prepared.sideFiles.begin(), prepared.sideFiles.end());
  PmdWriteResult result = writeReplacing(prepared.pmd, path, std::move(neverReplaced));
  result.warnings.insert(result.warnings.begin(), prepared.warnings.begin(), prepared.warnings.end());
  return result;
}

}  // namespace vantrel
