// The load's steps: open, read, options, convert.
#include "pmd/load_model.h"

#include "mqo/reader.h"
#include "platform/parse.h"
#include "platform/text_reader.h"

namespace vantrel {

Array<String> conversionOptions(const LoadOptions& options) {
  Array<String> list;
  if (options.doubleSided) list.push_back(u"addFaceForDouble");
  list.push_back(u"cut" + s3d::Pad(options.cutting, 2, u'0'));
  return list;
}

LoadResult loadConvertedModel(const String& path, const LoadOptions& options, ConvertedModel& model,
                              MqoDocument& document) {
  LoadResult result;
  s3d::TextReader reader(path);
  if (!reader.isOpened()) {
    result.status = LoadStatus::cannotOpen;
    result.reason = {u"cannot open " + path, u"ファイルを開けません"};
    return result;
  }
  document.clear();
  document.path = path;
  if (!readMqoDocument(document, reader)) {
    result.status = LoadStatus::notMqoDocument;
    result.reason = {path + u" is not an MQO document", u"MQOファイルではありません"};
    return result;
  }
  model.convertDocument(document, options.scale, conversionOptions(options));
  result.status = LoadStatus::loaded;
  return result;
}

}  // namespace vantrel
