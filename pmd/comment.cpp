// The comment files beside the model.
#include "platform/text_reader.h"
#include "pmd/settings.h"

namespace vantrel {

namespace {

bool readWholeText(String& out, const String& path) {
  s3d::TextReader reader(path);
  if (!reader.isOpened()) return false;
  out = reader.readAll();
  return true;
}

}  // namespace

bool readComment(PmdData& pmd, const String& path) { return readWholeText(pmd.comment, path); }

bool readEnglishComment(PmdData& pmd, const String& path) { return readWholeText(pmd.englishComment, path); }

}  // namespace vantrel
