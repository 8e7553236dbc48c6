// The load's steps: open, read, options, convert.
#include "pmd/load_model.h"

#include <new>

#include "convert/left_out.h"
#include "mqo/reader.h"
#include "platform/file_system.h"
#include "platform/parse.h"
#include "platform/text_reader.h"

namespace vantrel {
namespace {


// What the conversion's rules leave out of this document, one notice per kind.
Array<Notice> loadWarnings(const MqoDocument& document) {
  // Builds one notice for each of three conditions found in the document, and returns an empty
  // list when none holds. objects is the number of objects read, and therefore converted; both the
  // cut-short notice and the BVertex notice quote it.
  Array<Notice> warnings;
  const String objects = decimal(document.objects.size());
  if (document.endedInsideChunk) {
    warnings.push_back({u"the file ends inside a chunk, before \"Eof\" (cut short?): only what was read before "
                        u"the end is converted (objects: " + objects + u")",
                        u"ファイルが \"Eof\" の前で途切れています\n途切れる前の " + objects +
                            u" 個のオブジェクトだけを変換しました"});
  }
  if (document.binaryVerticesObject) {
    const String& name = *document.binaryVerticesObject;
    warnings.push_back({u"object " + quoted(name) +
                            u" holds binary vertices (\"BVertex\"), which end the reading: it and every later "
                            u"object are left out (objects converted: " +
                            objects + u")",
                        u"オブジェクト " + popupQuote(name) + u" はバイナリ頂点 (BVertex) です\n" +
                            u"これ以降のオブジェクトは変換されません (変換したのは " + objects + u" 個)"});
  }
  // The count and the first object and face come from countFacesWithoutMaterial. The notice is
  // added only when at least one face was left out.
  if (const FacesWithoutMaterial faces = countFacesWithoutMaterial(document); faces.count > 0) {
    const String count = decimal(faces.count);
    const String face = decimal(faces.firstFace);
    warnings.push_back({u"faces left out for want of a material (none, or a number out of range): " + count +
                            u" (first: object " + quoted(faces.firstObject) + u", face " + face + u")",
                        u"材質のない面・材質番号が範囲外の面 " + count + u" 個は変換されません\n最初: オブジェクト " +
                            popupQuote(faces.firstObject) + u" の面 " + face});
  }
  return warnings;
}

// "cannot open /dev/zero: not a regular file", 「通常のファイルではありません」
Notice cannotOpen(const String& path, s3d::FileSystem::ReadError why) {
  // The English line joins the path with the library's text for the read error, for example
  // "cannot open x.mqo: not a regular file". The Japanese text is only the reason, from
  // japaneseReadProblem.
  return {u"cannot open " + path + u": " + String::FromUTF8(s3d::FileSystem::Describe(why)), japaneseReadProblem(why)};
}

// clear() keeps the lists' memory; swapping with empty ones gives it back
void releaseMemory(MqoDocument& document) {
  // This runs from the out-of-memory handler, so the capacity it hands back is what lets the
  // failure notice be built afterwards.
  document.clear();
  Array<MqoMaterial>().swap(document.materials);
  Array<MqoMaterialEx>().swap(document.materialExs);
  Array<MqoObject>().swap(document.objects);
}

}  // namespace

// These are the option strings given to convertDocument. "addFaceForDouble" is added only when
// doubleSided is set. A cutting option is always added, padded to two digits: cutting 5 gives
// "cut05" and cutting 12 gives "cut12".
Array<String> conversionOptions(const LoadOptions& options) {
  Array<String> list;
  if (options.doubleSided) list.push_back(u"addFaceForDouble");
  list.push_back(u"cut" + s3d::Pad(options.cutting, 2, u'0'));
  return list;
}

// The caller owns document, so it can look at what was read. The result is cannotOpen,
// notMqoDocument, loaded with the document's warnings, or outOfMemory if an allocation fails
// anywhere from opening to the warnings.
LoadResult loadConvertedModel(const String& path, const LoadOptions& options, ConvertedModel& model,
                              MqoDocument& document) {
  LoadResult result;
  try {
    s3d::TextReader reader(path);
    if (!reader.isOpened()) {
      result.status = LoadStatus::cannotOpen;
      result.reason = cannotOpen(path, reader.openError());
      return result;
    }
    // Clearing first means a reused document holds nothing from an earlier load before the reader
    // fills it.
    document.clear();
    document.path = path;
    if (!readMqoDocument(document, reader)) {
      result.status = LoadStatus::notMqoDocument;
      result.reason = {path + u" is not an MQO document", u"MQOファイルではありません"};
      return result;
    }
    // Conversion runs only after the read succeeded. The warnings are gathered afterwards from the
    // same document.
    model.convertDocument(document, options.scale, conversionOptions(options), options.use);
    result.status = LoadStatus::loaded;
    result.warnings = loadWarnings(document);
  } catch (const std::bad_alloc&) {
    // what was read goes first, so that there is memory left to say so
    releaseMemory(document);
    // The model and the result are both reset, so no half-converted model and no earlier warnings
    // survive. The caller sees only the out-of-memory reason.
    model = ConvertedModel();
    result = LoadResult();
    result.status = LoadStatus::outOfMemory;
    result.reason = notEnoughMemory(u"load " + path);
  }
  return result;
}

// The document lives only for this call, so its lists are freed as soon as the model is built.
LoadResult loadConvertedModel(const String& path, const LoadOptions& options, ConvertedModel& model) {
  MqoDocument document;
  return loadConvertedModel(path, options, model, document);
}

}  // namespace vantrel
