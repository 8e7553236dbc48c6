/*
 * Turns a parsed MQO document into a ConvertedModel. Materials convert one to one, texture names
 * are resolved to files and decoded for the preview, and each object becomes a part whose mesh
 * comes from buildPartMesh and whose parent comes from the object depths. Bind transforms are
 * computed last, in one pass, once every part exists. The rvalue overload differs only in the
 * callback run after each part, which frees that object's geometry as the loop goes.
 */
#include "convert/convert_document.h"

#include <algorithm>
#include <unordered_map>

#include "convert/part_mesh.h"
#include "platform/file_system.h"
#include "platform/parse.h"

namespace vantrel {

// For example, {"cut2", "addFaceForDouble"} gives cutMode 2 and doubleSided true; only the text
// after the three letters "cut" is parsed.
ConvertOptions parseConvertOptions(const Array<String>& options) {
  ConvertOptions result;
  for (const String& option : options) {
    if (option == u"addFaceForDouble") {
      result.doubleSided = true;
    } else if (option.startsWith(u"cut")) {
      result.cutMode = s3d::ParseInt(std::u16string_view(option).substr(3));
    }
  }
  return result;
}

ModelMaterial makeModelMaterial(const MqoMaterial& m) {
  ModelMaterial result;
  // Each colour is its MQO colour scaled by the matching strength, with alpha left unscaled, so
  // dif 0.8 on col (1, 0.5, 0, 1) gives diffuse (0.8, 0.4, 0, 1); emission scales the base colour
  // col.
  result.ambient = {m.amb * m.amb_col.r, m.amb * m.amb_col.g, m.amb * m.amb_col.b, m.amb_col.a};
  result.diffuse = {m.dif * m.col.r, m.dif * m.col.g, m.dif * m.col.b, m.col.a};
  result.specular = {m.spc * m.spc_col.r, m.spc * m.spc_col.g, m.spc * m.spc_col.b, m.spc_col.a};
  result.emission = {m.emi * m.col.r, m.emi * m.col.g, m.emi * m.col.b, m.col.a};
  result.shininess = static_cast<float>(m.power);
  result.name = m.name;
  result.texture = m.tex.value_or(String());
  result.bump = m.bump.value_or(String());
  if (m.ex) {
    result.toon = m.ex->toon;
    result.edge = m.ex->edge;
  } else {
    result.toon = -1;
    result.edge = 0;
  }
  return result;
}

String textureImagePath(const String& textureFolder, const String& name) {
  // A colon at index 1, as after a drive letter, marks a name that is returned untouched,
  // backslashes included.
  if (name.indexOf(u':') == 1) return name;
  // names come from Windows: "\" separates their folders, and the file may differ in letter case
  String relative = name;
  std::replace(relative.begin(), relative.end(), u'\\', u'/');
  const String candidates[] = {textureFolder + u"/" + relative, textureFolder + u"/Texture/" + relative};
  for (const String& candidate : candidates) {
    if (Optional<String> found = s3d::FileSystem::Resolve(candidate)) return *found;
  }
  // This last place is returned without a check, so loadMaterialTextures finds no regular file
  // there and lists the name as missing.
  return s3d::FileSystem::ParentPath(textureFolder) + u"Texture/" + relative;
}

s3d::DynamicTexture loadMaterialTexture(const MqoMaterial& material, const String& textureFolder) {
  TexturesLeftOut left;
  // A preview load of a single material, whose lists of left-out textures are dropped.
  return loadMaterialTextures({material}, textureFolder, ConversionUse::preview, left).front();
}

Array<s3d::DynamicTexture> loadMaterialTextures(const Array<MqoMaterial>& materials, const String& textureFolder,
                                                ConversionUse use, TexturesLeftOut& left) {
  const s3d::DynamicTexture plain = plainTexture();
  // by the name as written, then by the file it stands for, so that names differing only in
  // letter case or separator still decode their file once
  std::unordered_map<std::u16string, s3d::DynamicTexture> byName;
  std::unordered_map<std::u16string, s3d::DynamicTexture> byFile;
  Array<s3d::DynamicTexture> textures;
  textures.reserve(materials.size());
  for (const MqoMaterial& material : materials) {
    // An absent or empty name gets the shared plain texture and never enters left.
    if (!material.tex || material.tex->empty()) {
      textures.push_back(plain);
      continue;
    }
    const String& name = *material.tex;
    // A repeated name reuses its first result, so each name enters left at most once.
    if (const auto seen = byName.find(name); seen != byName.end()) {
      textures.push_back(seen->second);
      continue;
    }
    const String path = textureImagePath(textureFolder, name);
    s3d::DynamicTexture texture = plain;
    // The file check runs for both uses, so an export still lists missing images, while an
    // existing file keeps the plain texture unopened.
    if (!s3d::FileSystem::IsRegularFile(path)) {
      left.missing.push_back(name);
    } else if (use == ConversionUse::preview) {
      // A second name for the same file takes the texture already made for it, plain or decoded,
      // without entering left again.
      if (const auto decoded = byFile.find(path); decoded != byFile.end()) {
        texture = decoded->second;
      } else {
        Optional<s3d::Point> tooLarge;
        const s3d::DynamicTexture image(s3d::Image(path, s3d::MaxTextureSide(), tooLarge));
        if (tooLarge) {
          // Only the first oversized image's size is kept, so it belongs to tooLarge's first
          // entry.
          if (left.tooLarge.empty()) left.firstTooLargeSize = *tooLarge;
          left.tooLarge.push_back(name);
        } else if (image.isEmpty()) {
          left.undecodable.push_back(name);
        }
        if (!image.isEmpty()) texture = image;
        byFile.emplace(path, texture);
      }
    }
    byName.emplace(name, texture);
    textures.push_back(texture);
  }
  return textures;
}

s3d::DynamicTexture plainTexture() { return s3d::DynamicTexture(32, 32, s3d::Color(255, 255, 255, 255)); }

namespace {

// Every part's bindPosition and bindRotation, from its parent's, in part order.
void updateWorldTransforms(ConvertedModel& model) {
  Array<ModelPart>& parts = model.parts;
  const ModelPart& root = model.root;
  const size_t count = parts.size();
  for (ModelPart& part : parts) {
    // A parent always comes before its children, since lastAtDepth holds only earlier parts, so
    // one pass in part order finds each parent's bind transform already done; a part without a
    // valid parent builds on root.
    const bool hasParent = part.parent >= 0 && static_cast<size_t>(part.parent) < count;
    const ModelPart& p = hasParent ? parts[static_cast<size_t>(part.parent)] : root;
    const Vec3 parentPosition = p.bindPosition;
    const Quaternion parentRotation = p.bindRotation;
    part.bindPosition = parentPosition + s3d::ToVec3(parentRotation.rotate(s3d::ToFloat3(part.position)));
    part.bindRotation = part.rotation * parentRotation;
  }
}

// Both conversions; converted(object) is called once the object's part is made.
template <class Document, class Converted>
void convertInto(ConvertedModel& model, Document& document, double scale, const Array<String>& options,
                 ConversionUse use, Converted converted) {
  // These references stay valid across model.clear(), which empties the arrays but leaves the
  // model itself in place.
  Array<ModelMaterial>& materials = model.materials;
  Array<s3d::DynamicTexture>& textures = model.textures;
  Array<s3d::DynamicMesh>& meshes = model.meshes;
  Array<ModelPart>& parts = model.parts;
  model.clear();
  const ConvertOptions opts = parseConvertOptions(options);
  model.path = document.path;
  const String textureFolder = s3d::FileSystem::ParentPath(model.path);

  materials.reserve(document.materials.size());
  for (const MqoMaterial& material : document.materials) materials.push_back(makeModelMaterial(material));
  textures = loadMaterialTextures(document.materials, textureFolder, use, model.texturesLeftOut);
  const bool exportOnly = use == ConversionUse::exportOnly;

  // the last part seen at each depth: the parent of the next part one level deeper
  std::unordered_map<int32, int32> lastAtDepth;
  parts.reserve(document.objects.size());
  meshes.reserve(document.objects.size());
  for (auto& object : document.objects) {
    const int32 i = static_cast<int32>(parts.size());
    ModelPart part;
    part.name = object.name;
    part.depth = object.depth;
    part.scale = object.scale;
    part.position = flipZ(object.translation) * scale;
    const double roll = s3d::Radians(object.rotation.z);
    const double pitch = -s3d::Radians(object.rotation.y);
    const double yaw = -s3d::Radians(object.rotation.x);
    part.rotationAngles = {roll, pitch, yaw};
    part.rotation = Quaternion::RollPitchYaw(roll, pitch, yaw);

    part.parent = -1;
    // The parent is the last part one level shallower: depths 0, 1, 1, 0, 1 give parents -1, 0, 0,
    // -1, 3. With no such part, as for depth 2 right after depth 0, the part stays at the root.
    if (object.depth >= 1) {
      if (auto it = lastAtDepth.find(object.depth - 1); it != lastAtDepth.end()) part.parent = it->second;
    }
    part.tail = 0;
    // Only the first child is stored as tail. A child's index is above its parent's, so it is
    // never 0, the value tail keeps for none.
    if (part.parent >= 0 && parts[static_cast<size_t>(part.parent)].tail <= 0) {
      parts[static_cast<size_t>(part.parent)].tail = i;
    }
    lastAtDepth[object.depth] = i;

    // cutting works from the object as read, so the document needs no copy
    buildPartMesh(part, object, document.materials, opts.cutMode, opts.doubleSided, scale);
    // a drawable mesh is a copy of the mesh data, which an export reads from the part itself
    meshes.push_back(exportOnly ? s3d::DynamicMesh() : s3d::DynamicMesh(part.meshData));
    parts.push_back(std::move(part));
    // The callback runs after the mesh has been built and copied, so freeing the object's geometry
    // here loses nothing the part needs.
    converted(object);
  }
  updateWorldTransforms(model);
}

}  // namespace

void convertDocument(ConvertedModel& model, const MqoDocument& document, double scale, const Array<String>& options,
                     ConversionUse use) {
  convertInto(model, document, scale, options, use, [](const MqoObject&) {});
}

void convertDocument(ConvertedModel& model, MqoDocument&& document, double scale, const Array<String>& options,
                     ConversionUse use) {
  convertInto(model, document, scale, options, use, [](MqoObject& object) {
    // Swapping with an empty array releases the storage, which clear alone might keep.
    Array<Vec3>().swap(object.vertices);
    object.faces = MqoFaces();
  });
}

}  // namespace vantrel
