/*
 * Checks each material's texture name for two problems: it is cut to fit the 20-byte field, or it
 * contains a folder or drive part. Each problem keeps a set of the distinct names and the first
 * one met. Each problem found becomes one notice, giving the count and the first name.
 */
#include "pmd/texture_names.h"

#include <set>

#include "platform/parse.h"
#include "pmd/writer.h"

namespace vantrel {
namespace {

// This matches the writer's name(20, true, …) for the texture field, so at most 19 bytes of text
// are kept.
constexpr s3d::int32 kTextureField = 20;


bool namesAFolder(const String& name) {
  // A slash or a backslash anywhere marks a folder or an absolute path. A colon in the second
  // position marks a drive letter such as "C:".
  return name.indexOf(u'/') != String::npos || name.indexOf(u'\\') != String::npos || name.indexOf(u':') == 1;
}

// The text the writer puts in the field, when it had to cut the name.
Optional<String> cutName(const String& name) {
  // This goes through the writer's own fixedName, so the text shown is exactly the bytes the file
  // will hold, decoded back from code page 932.
  const FixedName written = fixedName(name, kTextureField, true);
  if (written.fitted) return s3d::none;
  return String::FromCP932(written.bytes);
}

}  // namespace

Array<Notice> textureNameWarnings(const PmdData& pmd) {
  std::set<String> cut, withFolder;
  Optional<std::pair<String, String>> firstCut;
  Optional<String> firstWithFolder;
  for (const PmdMaterial& material : pmd.materials) {
    const String& name = material.texture;
    // Materials with no texture are passed over.
    if (name.empty()) continue;
    // The set's insert result keeps each name counted once, even when several materials share it.
    // firstCut is taken only from a name that is new to the set.
    if (const Optional<String> written = cutName(name); written && cut.insert(name).second && !firstCut)
      firstCut.emplace(name, *written);
    if (namesAFolder(name) && withFolder.insert(name).second && !firstWithFolder) firstWithFolder = name;
  }
  Array<Notice> warnings;
  if (firstCut) {
    const String count = decimal(cut.size());
    const auto& [name, written] = *firstCut;
    warnings.push_back({u"texture names cut to fit the PMD's 20-byte field: " + count + u" (first: " + quoted(name) +
                            u" becomes " + quoted(written) + u")",
                        u"テクスチャ名 " + count + u" 個がPMDの20バイトに収まらず切り詰められました\n最初: " +
                            popupQuote(name) + u" → " + popupQuote(written)});
  }
  if (firstWithFolder) {
    const String count = decimal(withFolder.size());
    warnings.push_back({u"texture names with a folder or a drive letter, though a PMD reader looks for the "
                        u"texture beside the PMD file: " +
                            count + u" (first: " + quoted(*firstWithFolder) + u")",
                        u"テクスチャ名 " + count + u" 個にフォルダかドライブ名が含まれています\n" +
                            u"PMDはテクスチャを同じフォルダから読みます (最初: " + popupQuote(*firstWithFolder) + u")"});
  }
  return warnings;
}

}  // namespace vantrel
