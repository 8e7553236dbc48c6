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

LoadStatus loadConvertedModel(const String& path, const LoadOptions& options, ConvertedModel& model,
                              MqoDocument& document) {
  s3d::TextReader reader(path);
  if (!reader.isOpened()) return LoadStatus::cannotOpen;
  document.clear();
  document.path = path;
  if (!readMqoDocument(document, reader)) return LoadStatus::notMqoDocument;
  model.convertDocument(document, options.scale, conversionOptions(options));
  return LoadStatus::loaded;
}

}  // namespace vantrel
