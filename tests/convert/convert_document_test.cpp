/*
 * Checks how a parsed MQO document becomes a ConvertedModel. It covers option strings, the part
 * tree built from object depths, mirrored and scaled positions, bind rotations composed with the
 * parent, material colours and textures, per-material index groups, export-only meshes, a moved-in
 * document and the reset of a reused model. Small builders (objectAtDepth, convertParentAndChild,
 * fillSmallDocument) make the documents, and most tests go through the local convert wrapper. The
 * two parameterised suites read their rows from the OptionCase and TreeCase tables, and the
 * PrintTo overloads make a failing row show its options or depths.
 */
#include "convert/convert_document.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// An object with only its depth set; every other field keeps its default, so the tree tests see
// nothing but depths.
MqoObject objectAtDepth(int32 depth) {
  MqoObject object;
  object.depth = depth;
  return object;
}

// One row of the option table: the strings handed to parseConvertOptions and the doubleSided and
// cutMode values they should yield.
struct OptionCase {
  Array<String> options;
  bool doubleSided;
  int32 cutMode;
};

// the options, not the bytes of the case, in the test's description
void PrintTo(const OptionCase& c, std::ostream* os) {
  *os << "options";
  for (const String& o : c.options) *os << " \"" << o.toUTF8() << '"';
}

class Options : public testing::TestWithParam<OptionCase> {};

TEST_P(Options, AreRead) {
  const ConvertOptions o = parseConvertOptions(GetParam().options);
  EXPECT_EQ(o.doubleSided, GetParam().doubleSided);
  EXPECT_EQ(o.cutMode, GetParam().cutMode);
}

// Rows as the parser is expected to read them. The text after a lowercase cut is a number that may
// carry a 0x prefix, so cut0x7 gives 7. Anything else after cut, as in cut or cutx1, leaves mode
// 0. With cut01 then cut02 the later one wins and gives 2. addFaceForDouble counts only in exactly
// that spelling, with no other letter case and no trailing space.
INSTANTIATE_TEST_SUITE_P(
    Strings, Options,
    testing::Values(OptionCase{{}, false, 0}, OptionCase{{u"cut02"}, false, 2}, OptionCase{{u"cut2"}, false, 2},
                    OptionCase{{u"cut"}, false, 0}, OptionCase{{u"cutx1"}, false, 0},
                    OptionCase{{u"cut01", u"cut02"}, false, 2}, OptionCase{{u"cut0x7"}, false, 7},
                    OptionCase{{u"addFaceForDouble", u"cut01"}, true, 1},
                    OptionCase{{u"addfacefordouble"}, false, 0}, OptionCase{{u"addFaceForDouble "}, false, 0},
                    OptionCase{{u"other", u"Cut02"}, false, 0}));

// Defaults scale to 1 and options to none and passes no ConversionUse, so tests that check only
// structure give just the model and document; the export-only test calls convertDocument itself to
// pass one.
void convert(ConvertedModel& model, const MqoDocument& document, double scale = 1.0,
             const Array<String>& options = {}) {
  convertDocument(model, document, scale, options);
}

// Object depths in document order, with the parent index and tail expected for each resulting
// part.
struct TreeCase {
  Array<int32> depths;
  Array<int32> parents;
  Array<int32> tails;
};

void PrintTo(const TreeCase& c, std::ostream* os) {
  *os << "depths";
  for (int32 d : c.depths) *os << ' ' << d;
}

class PartTree : public testing::TestWithParam<TreeCase> {};

TEST_P(PartTree, ParentIsTheLastEarlierPartOneLevelUp) {
  MqoDocument document;
  // Objects carry nothing but depth, so the tree is all that differs between rows.
  for (int32 d : GetParam().depths) document.objects.push_back(objectAtDepth(d));
  ConvertedModel model;
  convert(model, document);
  Array<int32> parents, tails;
  for (const ModelPart& p : model.parts) {
    parents.push_back(p.parent);
    tails.push_back(p.tail);
  }
  EXPECT_EQ(parents, GetParam().parents);
  EXPECT_EQ(tails, GetParam().tails);
}

// Traced on the first row, depths 0 1 1 0 1: parts 1 and 2 find part 0 as the last earlier part at
// depth 0, part 4 finds part 3, and the depth-0 parts get -1. The second row shows the search
// skips parts at other depths: depth 2 at index 3 takes part 1, not part 2. In every row tail is
// the index of the part's first child, 0 when it has none. A depth with no earlier part one level
// up, such as 1 at the start, -3 or the largest int32, gets parent -1.
INSTANTIATE_TEST_SUITE_P(Depths, PartTree,
                         testing::Values(TreeCase{{0, 1, 1, 0, 1}, {-1, 0, 0, -1, 3}, {1, 0, 0, 4, 0}},
                                         TreeCase{{0, 1, 0, 2}, {-1, 0, -1, 1}, {1, 3, 0, 0}},
                                         TreeCase{{1, 0}, {-1, -1}, {0, 0}},
                                         TreeCase{{0, -3, 1, 0x7fffffff}, {-1, -1, 0, -1}, {2, 0, 0, 0}}));

// Translation {1, 2, 3} at document scale 0.1 gives position {0.1, 0.2, -0.3}: each component is
// scaled and z changes sign. The object's own scale {5, 6, 7} goes to part.scale untouched and
// never multiplies the position.
TEST(ConvertDocument, PositionIsMirroredAndScaledButNotByTheObjectScale) {
  MqoDocument document;
  MqoObject object;
  object.translation = {1, 2, 3};
  object.scale = {5, 6, 7};
  document.objects.push_back(object);
  ConvertedModel model;
  convert(model, document, 0.1);
  const ModelPart& part = model.parts[0];
  EXPECT_EQ(part.position, (Vec3{0.1, 0.2, -3 * 0.1}));
  EXPECT_EQ(part.scale, (Vec3{5, 6, 7}));
  // without a parent the bind position is the position at float precision
  EXPECT_EQ(part.bindPosition, (Vec3{0.1f, 0.2f, -0.3f}));
}

// Part 0 a top-level object, part 1 its child.
void convertParentAndChild(ConvertedModel& model, const MqoObject& parent, MqoObject child) {
  MqoDocument document;
  // Depth 1 right after a depth-0 object makes part 0 the child's parent, whatever depth the
  // caller gave.
  child.depth = 1;
  document.objects = {parent, child};
  convert(model, document);
}

// A heading of 90 degrees becomes rotationAngles {0, -0, -90°} and a quaternion with y -0.7071 and
// w 0.7071, a turn of -90 degrees about Y. The parent's translation {0, 0, -2} mirrors to bind
// position {0, 0, 2}. The child's {1, 0, 0}, turned by that rotation, lands on {0, 0, 1} and adds
// to it, giving {0, 0, 3}.
TEST(ConvertDocument, HeadingTurnsAboutYAndCarriesTheChild) {
  MqoObject parent;
  parent.rotation = {90, 0, 0};
  parent.translation = {0, 0, -2};
  MqoObject child;
  child.translation = {1, 0, 0};
  ConvertedModel model;
  convertParentAndChild(model, parent, child);

  const ModelPart& p = model.parts[0];
  EXPECT_EQ(p.rotationAngles, (Vec3{0, -0.0, -s3d::Radians(90)}));
  EXPECT_FLOAT_EQ(p.rotation.x, 0);
  EXPECT_FLOAT_EQ(p.rotation.y, -0.70710677f);
  EXPECT_FLOAT_EQ(p.rotation.z, 0);
  EXPECT_FLOAT_EQ(p.rotation.w, 0.70710677f);
  EXPECT_EQ(p.bindRotation, p.rotation);
  EXPECT_EQ(p.bindPosition, (Vec3{0, 0, 2}));

  const ModelPart& c = model.parts[1];
  EXPECT_EQ(c.parent, 0);
  EXPECT_NEAR(c.bindPosition.x, 0, 1e-6);
  EXPECT_NEAR(c.bindPosition.y, 0, 1e-6);
  EXPECT_NEAR(c.bindPosition.z, 3, 1e-6);
  // The child's bind rotation is its own rotation, with the parent's bind rotation multiplied on
  // the right.
  EXPECT_EQ(c.bindRotation, c.rotation * p.bindRotation);
}

TEST(ConvertDocument, BindRotationPutsTheParentOnTheRight) {
  MqoObject parent;
  parent.rotation = {30, 0, 0};
  MqoObject child;
  child.rotation = {0, 45, 10};
  ConvertedModel model;
  convertParentAndChild(model, parent, child);
  const ModelPart& c = model.parts[1];
  // MQO rotation {0, 45, 10} becomes {10°, -45°, 0}: the last component lands first and the middle
  // one is negated, as the heading test shows the first one negated and placed last.
  EXPECT_EQ(c.rotationAngles, (Vec3{s3d::Radians(10), -s3d::Radians(45), 0}));
  EXPECT_EQ(c.bindRotation, c.rotation * model.parts[0].rotation);
  // These two rotations do not commute, so this inequality proves the order of the product is
  // checked.
  EXPECT_NE(c.bindRotation, model.parts[0].rotation * c.rotation);
}

// Traced from the first material: ambient is amb times amb_col's colour, 0.25 × {0.5, 1, 0.5},
// with amb_col's alpha 0.5. Diffuse is dif times col, 0.5 × {0.5, 0.25, 1}, with col's alpha 0.75.
// Specular is spc times spc_col with spc_col's alpha. Emission is emi times col with col's alpha.
// Shininess is power.
TEST(ConvertDocument, MaterialsTakeTheirColoursAndExtension) {
  MqoDocument document;
  MqoMaterial m;
  m.name = u"skin";
  m.col = {0.5, 0.25, 1, 0.75};
  m.dif = 0.5;
  m.amb = 0.25;
  m.emi = 2;
  m.spc = 0.5;
  m.power = 0.1;
  m.spc_col = {1, 0.5, 0, 0.25};
  m.amb_col = {0.5, 1, 0.5, 0.5};
  m.bump = u"b.png";
  m.tex = u"";
  document.materials.push_back(m);
  MqoMaterialEx ex;
  ex.toon = 3;
  ex.edge = 0;
  // Only the second material gets the extension; the first, pushed before this, expects toon -1.
  m.ex = ex;
  // The second material has no texture name at all where the first has an empty one; both still
  // get a 32×32 texture.
  m.tex.reset();
  document.materials.push_back(m);

  ConvertedModel model;
  convert(model, document);
  ASSERT_EQ(model.materials.size(), 2u);
  const ModelMaterial& a = model.materials[0];
  EXPECT_EQ(a.ambient, (ColorF{0.125, 0.25, 0.125, 0.5}));
  EXPECT_EQ(a.diffuse, (ColorF{0.25, 0.125, 0.5, 0.75}));
  EXPECT_EQ(a.specular, (ColorF{0.5, 0.25, 0, 0.25}));
  EXPECT_EQ(a.emission, (ColorF{1, 0.5, 2, 0.75}));
  EXPECT_EQ(a.shininess, 0.1f);
  EXPECT_EQ(a.name, u"skin");
  EXPECT_EQ(a.texture, u"");
  EXPECT_EQ(a.bump, u"b.png");
  EXPECT_EQ(a.toon, -1);
  EXPECT_EQ(a.edge, 0);
  EXPECT_EQ(model.materials[1].toon, 3);
  EXPECT_EQ(model.materials[1].edge, 0);
  ASSERT_EQ(model.textures.size(), 2u);
  for (const s3d::DynamicTexture& t : model.textures) {
    EXPECT_EQ(t.width(), 32);
    EXPECT_EQ(t.height(), 32);
  }
}

// One quad object with shading smooth using material 0 and a triangle of material 1.
void fillSmallDocument(MqoDocument& document) {
  document.path = u"/nowhere/model.mqo";
  document.materials.resize(2);
  MqoObject object;
  object.name = u"body";
  object.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  MqoFaceValues quad;
  quad.vertexIndices = {0, 1, 2, 3};
  MqoFaceValues tri;
  tri.vertexIndices = {0, 1, 2};
  tri.material = 1;
  object.faces = {quad, tri};
  document.objects = {object, MqoObject()};
}

TEST(ConvertDocument, CountsMatchAndTheDocumentStaysAsRead) {
  MqoDocument document;
  fillSmallDocument(document);
  // A copy taken before conversion, to prove the document handed in by const reference comes out
  // unchanged.
  const MqoFaces faces = document.objects[0].faces;
  ConvertedModel model;
  convert(model, document, 1.0, {u"cut02"});
  EXPECT_EQ(model.path, u"/nowhere/model.mqo");
  ASSERT_EQ(model.parts.size(), 2u);
  ASSERT_EQ(model.meshes.size(), 2u);
  EXPECT_EQ(model.textures.size(), 2u);
  EXPECT_EQ(model.parts[0].name, u"body");
  // The quad yields two triangles, 6 indices, in group 0; the triangle's 3 indices go in group 1,
  // starting right after them at base 6.
  EXPECT_EQ(model.parts[0].indexGroups[0].count(), 6u);
  EXPECT_EQ(model.parts[0].indexGroups[1].count(), 3u);
  EXPECT_EQ(model.parts[0].indexGroups[1].base, 6);
  // The empty object still gets one group per material.
  EXPECT_EQ(model.parts[1].indexGroups.size(), 2u);
  EXPECT_FALSE(model.meshes[0].isEmpty());
  EXPECT_EQ(model.meshes[0].data().vertices, model.parts[0].meshData.vertices);
  EXPECT_EQ(model.meshes[0].data().indices, model.parts[0].meshData.indices);
  EXPECT_TRUE(model.meshes[1].isEmpty());  // an empty object still becomes a part
  EXPECT_EQ(document.objects[0].faces, faces);
}

// the command reads the parts' own mesh data: a drawable copy of it would only take memory
TEST(ConvertDocument, ForExportAloneEveryPartGetsAnEmptyMeshAndKeepsItsData) {
  MqoDocument document;
  fillSmallDocument(document);
  ConvertedModel preview;
  ConvertedModel exported;
  convertDocument(preview, document, 1.0, {u"cut02"});
  // exportOnly leaves every drawable mesh empty, one per part, while meshData and index groups
  // must match the preview conversion part for part.
  convertDocument(exported, document, 1.0, {u"cut02"}, ConversionUse::exportOnly);
  ASSERT_EQ(exported.meshes.size(), exported.parts.size());
  for (const s3d::DynamicMesh& mesh : exported.meshes) EXPECT_TRUE(mesh.isEmpty());
  ASSERT_EQ(exported.parts.size(), preview.parts.size());
  for (size_t i = 0; i < preview.parts.size(); ++i) {
    EXPECT_EQ(exported.parts[i].meshData.vertices, preview.parts[i].meshData.vertices) << "part " << i;
    EXPECT_EQ(exported.parts[i].meshData.indices, preview.parts[i].meshData.indices) << "part " << i;
    EXPECT_EQ(exported.parts[i].indexGroups, preview.parts[i].indexGroups) << "part " << i;
  }
}

// a document given away is freed object by object, and the model is the same
TEST(ConvertDocument, AGivenAwayDocumentLosesEachObjectsListsAndGivesTheSameModel) {
  MqoDocument kept;
  fillSmallDocument(kept);
  MqoDocument given;
  fillSmallDocument(given);
  ConvertedModel fromKept;
  ConvertedModel fromGiven;
  convertDocument(fromKept, kept, 0.1, {u"cut01", u"addFaceForDouble"});
  // Through the rvalue overload each object's face and vertex storage is freed as conversion goes.
  // The model must still match the one from the kept document, here with scale 0.1, cut mode 1 and
  // doubled faces.
  convertDocument(fromGiven, std::move(given), 0.1, {u"cut01", u"addFaceForDouble"});
  ASSERT_EQ(fromGiven.parts.size(), fromKept.parts.size());
  for (size_t i = 0; i < fromKept.parts.size(); ++i) {
    EXPECT_EQ(fromGiven.parts[i].meshData.vertices, fromKept.parts[i].meshData.vertices) << "part " << i;
    EXPECT_EQ(fromGiven.parts[i].meshData.indices, fromKept.parts[i].meshData.indices) << "part " << i;
    EXPECT_EQ(fromGiven.parts[i].indexGroups, fromKept.parts[i].indexGroups) << "part " << i;
    EXPECT_EQ(fromGiven.parts[i].bindPosition, fromKept.parts[i].bindPosition) << "part " << i;
  }
  for (const MqoObject& object : given.objects) {  // what the conversion left of it
    EXPECT_EQ(object.faces.reservedBytes(), 0u);
    EXPECT_EQ(object.vertices.capacity(), 0u);
  }
  // The material list keeps its length.
  EXPECT_EQ(given.materials.size(), kept.materials.size());
}

TEST(ConvertDocument, StartsFromAnEmptyModel) {
  MqoDocument document;
  fillSmallDocument(document);
  ConvertedModel model;
  convert(model, document);
  // A field the next conversion must reset.
  model.root.name = u"changed";
  MqoDocument empty;
  // Converting an empty document into the used model must leave nothing of the first run, root and
  // path included.
  convert(model, empty);
  EXPECT_TRUE(model.materials.empty());
  EXPECT_TRUE(model.textures.empty());
  EXPECT_TRUE(model.parts.empty());
  EXPECT_TRUE(model.meshes.empty());
  EXPECT_EQ(model.root.name, u"");
  EXPECT_EQ(model.path, u"");
}

TEST(ConvertedModel, DefaultPartAndClear) {
  const ModelPart part;
  EXPECT_EQ(part.parent, -1);
  EXPECT_EQ(part.depth, -1);
  EXPECT_EQ(part.tail, 0);
  EXPECT_EQ(part.bindRotation, Quaternion::Identity());
  EXPECT_EQ(part.bindScale, (Vec3{1, 1, 1}));
  EXPECT_TRUE(part.indexGroups.empty());
  EXPECT_TRUE(part.meshData.vertices.empty());
  EXPECT_EQ(alignof(ModelPart) % 16, 0u);

  MqoDocument document;
  fillSmallDocument(document);
  ConvertedModel model;
  convert(model, document);
  model.root.tail = 5;
  // The copy shares texture and mesh handles, as the equality checks show, and clear() on the
  // original leaves the copy's two parts in place.
  const ConvertedModel copy = model;
  EXPECT_EQ(copy.textures[0], model.textures[0]);  // shared handles
  EXPECT_EQ(copy.meshes[0], model.meshes[0]);
  model.clear();
  EXPECT_TRUE(model.materials.empty() && model.textures.empty() && model.meshes.empty() && model.parts.empty());
  EXPECT_EQ(model.root.tail, 0);
  EXPECT_EQ(model.path, u"");
  EXPECT_EQ(copy.parts.size(), 2u);
}

}  // namespace
}  // namespace vantrel
