// The "header" section of the model settings file.
#include "pmd/header_settings.h"

#include "pmd/settings_xml.h"

namespace vantrel {

// Every "header" element is read, entry by entry, so the last model-name or model-name-ja in
// document order sets the name; entries with other names are ignored.
void readHeaderSettings(PmdData& pmd, const s3d::XMLElement& root) {
  forEachChildNamed(root, u"header", [&](const s3d::XMLElement& header) {
    forEachChild(header, [&](const s3d::XMLElement& entry) {
      const String name = entry.name();
      if (name == u"model-name" || name == u"model-name-ja")
        pmd.name = entry.text();
      else if (name == u"model-name-en")
        pmd.englishName = entry.text();
    });
  });
}

}  // namespace vantrel
