// The load's steps: open, read, options, convert.
#include "convert/load_model.h"

#include <new>
#include <utility>

#include "convert/convert_document.h"
#include "convert/left_out.h"
#include "convert/system_reason.h"
#include "mqo/reader.h"
#include "platform/encoding.h"
#include "platform/file_system.h"
#include "platform/parse.h"
#include "platform/text_reader.h"
#include "platform/texture.h"

namespace vantrel {
namespace {


// "faces left out ...: 2 (first: object "box", face 0)", and in Japanese
Notice leftOutFaces(const LeftOutFaces& faces, std::u16string_view why, std::u16string_view whyJa) {
  // Both languages name the count and the first face, the Japanese with the object name cut by
  // popupQuote.
  const String count = decimal(faces.count);
  const String face = decimal(faces.firstFace);
  return {String(why) + u": " + count + u" (first: object " + quoted(faces.firstObject) + u", face " + face + u")",
          String(whyJa) + u" " + count + u" 個は変換されません\n最初: オブジェクト " + popupQuote(faces.firstObject) +
              u" の面 " + face};
}

Notice blockCountMismatches(const BlockCountMismatches& blocks) {
  const String count = decimal(blocks.count);
  // Cast so that the int64 overload of decimal formats it.
  const String given = decimal(static_cast<s3d::int64>(blocks.given));
  const String lines = decimal(blocks.lines);
  // blocks.faces picks whether the first mismatch is named a face block or a vertex block.
  return {u"vertex or face blocks whose number of lines differs from the count on their opening line: " + count +
              u" (first: object " + quoted(blocks.object) + u", " + (blocks.faces ? u"face" : u"vertex") +
              u" block opened with " + given + u", holding " + lines + u")",
          u"行数が宣言と違う頂点・面のブロックが " + count + u" 個あります\n最初: オブジェクト " +
              popupQuote(blocks.object) + u" の" + (blocks.faces ? u"面" : u"頂点") + u" (宣言 " + given + u"、" +
              lines + u" 行)"};
}

// "texture files not found: 2 (first: "a.bmp")", too large or undecodable; the textures are drawn
// plain white.
void textureWarnings(const TexturesLeftOut& left, Array<Notice>& warnings) {
  // Each of the three lists gives at most one notice, naming its size and its first file; an empty
  // list gives none.
  if (!left.missing.empty()) {
    const String count = decimal(left.missing.size());
    warnings.push_back({u"texture files not found: " + count + u" (first: " + quoted(left.missing.front()) + u")",
                        u"テクスチャファイル " + count + u" 個が見つかりません\n最初: " +
                            popupQuote(left.missing.front())});
  }
  if (!left.tooLarge.empty()) {
    const String count = decimal(left.tooLarge.size());
    // The side limit comes from MaxTextureSide; the size shown is that of the first texture too
    // large.
    const String side = decimal(static_cast<s3d::int64>(s3d::MaxTextureSide()));
    const String size = decimal(static_cast<s3d::int64>(left.firstTooLargeSize.x)) + u" x " +
                        decimal(static_cast<s3d::int64>(left.firstTooLargeSize.y));
    warnings.push_back({u"textures larger than " + side + u" x " + side + u" pixels drawn white: " + count +
                            u" (first: " + quoted(left.tooLarge.front()) + u", " + size + u")",
                        u"テクスチャ " + count + u" 個が " + side + u"×" + side + u" ピクセルを超えるため白で表示します\n最初: " +
                            popupQuote(left.tooLarge.front()) + u" (" + size + u")"});
  }
  if (!left.undecodable.empty()) {
    const String count = decimal(left.undecodable.size());
    warnings.push_back({u"texture files that cannot be decoded drawn white: " + count + u" (first: " +
                            quoted(left.undecodable.front()) + u")",
                        u"テクスチャを読めません: " + count + u"\n最初: " + popupQuote(left.undecodable.front())});
  }
}

// What the conversion's rules leave out of this document, one notice per kind.
Array<Notice> loadWarnings(const MqoDocument& document) {
  Array<Notice> warnings;
  // objects counts what was read, so each end-of-reading notice tells how many objects are
  // converted.
  const String objects = decimal(document.objects.size());
  // These three conditions are tested independently, so one document can raise more than one of
  // them.
  if (document.endedWithoutEof) {
    warnings.push_back({u"the file ends without \"Eof\" (cut short?): only what was read before the end is "
                        u"converted (objects: " + objects + u")",
                        u"ファイルに \"Eof\" がありません (途切れている?)\n読めた " + objects +
                            u" 個のオブジェクトだけを変換しました"});
  }
  if (document.endedInsideChunk) {
    warnings.push_back({u"the file ends inside a chunk, before \"Eof\" (cut short?): only what was read before "
                        u"the end is converted (objects: " + objects + u")",
                        u"ファイルが \"Eof\" の前で途切れています\n途切れる前の " + objects +
                            u" 個のオブジェクトだけを変換しました"});
  }
  if (document.binaryVerticesObject) {
    // binaryVerticesObject holds the name of the object whose binary vertices stopped the reading.
    const String& name = *document.binaryVerticesObject;
    warnings.push_back({u"object " + quoted(name) +
                            u" holds binary vertices (\"BVertex\"), which end the reading: it and every later "
                            u"object are left out (objects converted: " +
                            objects + u")",
                        u"オブジェクト " + popupQuote(name) + u" はバイナリ頂点 (BVertex) です\n" +
                            u"これ以降のオブジェクトは変換されません (変換したのは " + objects + u" 個)"});
  }
  if (document.blockCounts.count > 0) warnings.push_back(blockCountMismatches(document.blockCounts));
  // Each count runs only here, kept in the if's scope, and a kind with no faces adds no notice.
  if (const LeftOutFaces faces = countFacesWithoutMaterial(document); faces.count > 0) {
    warnings.push_back(leftOutFaces(faces, u"faces left out for want of a material (none, or a number out of range)",
                                    u"材質のない面・材質番号が範囲外の面"));
  }
  if (const LeftOutFaces faces = countFacesWithVertexOutOfRange(document); faces.count > 0) {
    warnings.push_back(leftOutFaces(faces, u"faces left out for naming a vertex number outside their object's vertices",
                                    u"範囲外の頂点番号を持つ面"));
  }
  return warnings;
}

// What the converted model itself lacks, after the document's warnings.
void modelWarnings(const ConvertedModel& model, Array<Notice>& warnings) {
  // convert calls this after loadWarnings, so these follow the document's notices, the texture
  // ones last.
  if (!hasTriangles(model)) {
    warnings.push_back({u"the model is empty: the PMD holds no triangles", u"モデルが空です (三角形がひとつもありません)"});
  }
  textureWarnings(model.texturesLeftOut, warnings);
}

// "cannot open /dev/zero: not a regular file", 「通常のファイルではありません」
Notice cannotOpen(const String& path, s3d::FileSystem::ReadError why, int systemError) {
  // readReason gives both texts; only the English is prefixed with the path.
  const Notice reason = readReason(why, systemError);
  return {u"cannot open " + path + u": " + reason.english, reason.japanese};
}

// "cannot read m.mqo: Input/output error", 「読み込めません (入出力エラー)」
Notice cannotRead(const String& path, int systemError) {
  // The system's reason follows the path in English and sits in parentheses in the Japanese.
  const Notice reason = systemReason(systemError);
  return {u"cannot read " + path + u": " + reason.english, u"読み込めません (" + reason.japanese + u")"};
}

// clear() keeps the lists' memory; swapping with empty ones gives it back
void releaseMemory(MqoDocument& document) {
  document.clear();
  Array<MqoMaterial>().swap(document.materials);
  Array<MqoMaterialEx>().swap(document.materialExs);
  Array<MqoObject>().swap(document.objects);
}

}  // namespace

Array<String> conversionOptions(const LoadOptions& options) {
  Array<String> list;
  if (options.doubleSided) list.push_back(u"addFaceForDouble");
  // Pad writes the mode in at least two digits: doubleSided with cutting 1 gives
  // {"addFaceForDouble", "cut01"}, the default options give {"cut02"}.
  list.push_back(u"cut" + s3d::Pad(options.cutting, 2, u'0'));
  return list;
}

namespace {

// One step of the load; what it throws becomes the status, with what was read given back.
template <class Step>
LoadResult guarded(const String& path, MqoDocument& document, ConvertedModel* model, Step&& step) {
  // Three failures become statuses: code page 932 missing (cannotDecode), a line too long
  // (tooLarge), memory out (outOfMemory); other exceptions pass through.
  try {
    return step();
  } catch (const s3d::encoding::CodePage932Unavailable& e) {
    // A decoding failure empties the model, when there is one, and leaves the document as read.
    if (model) *model = ConvertedModel();
    LoadResult result;
    result.status = LoadStatus::cannotDecode;
    result.reason = noCodePage932(u"cannot read " + path + u", which is in code page 932", e.systemError());
    return result;
  } catch (const s3d::LineTooLong&) {
    // The document's memory is given back; the message gives the reader's line limit.
    releaseMemory(document);
    LoadResult result;
    result.status = LoadStatus::tooLarge;
    // Shifting by 20 shows the limit in whole megabytes, any remainder dropped.
    const String limit = decimal(s3d::TextReader::kMaxLineBytes >> 20) + u" MB";
    result.reason = {u"cannot read " + path + u": a line is longer than " + limit, limit + u"より長い行があります"};
    return result;
  } catch (const std::bad_alloc&) {
    // what was read goes first, so that there is memory left to say so
    releaseMemory(document);
    if (model) *model = ConvertedModel();
    LoadResult result;
    result.status = LoadStatus::outOfMemory;
    // notEnoughMemory names the step in English; the Japanese text carries no path.
    result.reason = notEnoughMemory(u"load " + path);
    return result;
  }
}

// Checks in order: the file opens, the read raised no I/O error, the text is an MQO document, its
// objects stay within objectLimit; only then is the status loaded.
LoadResult read(const String& path, const LoadOptions& options, MqoDocument& document) {
  LoadResult result;
  s3d::TextReader reader(path);
  // An unopened file leaves document as it was, since clear comes only after.
  if (!reader.isOpened()) {
    result.status = LoadStatus::cannotOpen;
    result.reason = cannotOpen(path, reader.openError(), reader.openSystemError());
    return result;
  }
  document.clear();
  document.path = path;
  // The limit travels in the document, and objectsBeyondLimit comes back in it.
  document.objectLimit = options.objectLimit;
  const bool read = readMqoDocument(document, reader);
  // a failed read ends the input like the end of the file: what was read is not the model
  if (reader.readError() != 0) {
    releaseMemory(document);
    result.status = LoadStatus::cannotRead;
    result.reason = cannotRead(path, reader.readError());
    return result;
  }
  // Here the document keeps what was read; only the I/O error and the object limit free it.
  if (!read) {
    result.status = LoadStatus::notMqoDocument;
    result.reason = {path + u" is not an MQO document", u"MQOファイルではありません"};
    return result;
  }
  if (document.objectsBeyondLimit) {
    releaseMemory(document);
    result.status = LoadStatus::tooLarge;
    const String limit = decimal(options.objectLimit);
    result.reason = {u"beyond a PMD limit: " + path + u" holds more than " + limit + u" objects (one bone each)",
                     u"オブジェクト数がPMDのボーンの上限" + limit + u"を超えています"};
    return result;
  }
  // loaded here means ready for conversion; warnings stay empty until convert.
  result.status = LoadStatus::loaded;
  return result;
}

LoadResult convert(MqoDocument& document, const LoadOptions& options, ConvertedModel& model, bool keepDocument) {
  // the document's first: one not kept loses its faces as it is converted
  Array<Notice> warnings = loadWarnings(document);
  // keepDocument picks the lvalue or the rvalue overload of convertDocument; both get the same
  // scale, option strings and use.
  if (keepDocument) {
    convertDocument(model, document, options.scale, conversionOptions(options), options.use);
  } else {
    convertDocument(model, std::move(document), options.scale, conversionOptions(options), options.use);
  }
  LoadResult result;
  result.status = LoadStatus::loaded;
  // The model's notices follow the document's in the one list returned.
  modelWarnings(model, warnings);
  result.warnings = std::move(warnings);
  return result;
}

}  // namespace

LoadResult readModelDocument(const String& path, const LoadOptions& options, MqoDocument& document) {
  // No model is given, so a failure here touches only document.
  return guarded(path, document, nullptr, [&] { return read(path, options, document); });
}

LoadResult convertReadDocument(MqoDocument& document, const LoadOptions& options, ConvertedModel& model) {
  // The path in the notices is the document's own.
  return guarded(document.path, document, &model, [&] { return convert(document, options, model, true); });
}

LoadResult convertReadDocument(MqoDocument&& document, const LoadOptions& options, ConvertedModel& model) {
  const String path = document.path;  // the conversion takes the document's own
  // guarded still holds document, so a failure during the moving conversion can free what is left
  // of it.
  return guarded(path, document, &model, [&] { return convert(document, options, model, false); });
}

LoadResult loadConvertedModel(const String& path, const LoadOptions& options, ConvertedModel& model,
                              MqoDocument& document) {
  // Reading goes through guarded with model too, so running out of memory while reading also
  // empties model; the conversion then keeps document.
  const LoadResult opened = guarded(path, document, &model, [&] { return read(path, options, document); });
  // A failed reading returns its own status and reason without converting.
  if (opened.status != LoadStatus::loaded) return opened;
  return convertReadDocument(document, options, model);
}

LoadResult loadConvertedModel(const String& path, const LoadOptions& options, ConvertedModel& model) {
  // A local document, moved into the conversion so that its objects are freed as they are
  // converted.
  MqoDocument document;
  const LoadResult opened = readModelDocument(path, options, document);
  if (opened.status != LoadStatus::loaded) return opened;
  return convertReadDocument(std::move(document), options, model);
}

}  // namespace vantrel
