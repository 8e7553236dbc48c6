// The pieces of a document's conversion that stand on their own.
#pragma once

#include "convert/converted_model.h"
#include "mqo/document.h"

namespace vantrel {

struct ConvertOptions {
  bool doubleSided = false;  // "addFaceForDouble"
  int32 cutMode = 0;         // "cut" followed by the mode; the last one wins
};

// Other option strings are ignored; "addFaceForDouble" is matched exactly.
ConvertOptions parseConvertOptions(const Array<String>& options);

// Fills model afresh from document. Options: "addFaceForDouble", "cut" followed by the cutting
// mode. For export alone, no image file is opened, every material gets the plain white texture
// and every part an empty mesh.
void convertDocument(ConvertedModel& model, const MqoDocument& document, double scale, const Array<String>& options,
                     ConversionUse use = ConversionUse::preview);
// The same for a document not needed afterwards: each object's vertices and faces are freed
// once its part is made, so that the whole document and the whole model never take their
// room together.
void convertDocument(ConvertedModel& model, MqoDocument&& document, double scale, const Array<String>& options,
                     ConversionUse use = ConversionUse::preview);

// Everything of the model material but its texture image.
ModelMaterial makeModelMaterial(const MqoMaterial& material);

// The file a material's texture name stands for: a name with a drive letter as written,
// else beside the MQO file, in "Texture" beside it, or in "Texture" beside its folder.
// textureFolder is the MQO file's folder with its trailing "/".
String textureImagePath(const String& textureFolder, const String& name);

// The 32 x 32 opaque white texture of a material without an image.
s3d::DynamicTexture plainTexture();

// The texture of a material; 32 x 32 opaque white when it names none or its image
// cannot be read.
s3d::DynamicTexture loadMaterialTexture(const MqoMaterial& material, const String& textureFolder);

// The materials' textures: each image file decoded once however many materials name it, or,
// for export alone, only whether it is there (no image is opened); what could not be used
// is told in left.
Array<s3d::DynamicTexture> loadMaterialTextures(const Array<MqoMaterial>& materials, const String& textureFolder,
                                                ConversionUse use, TexturesLeftOut& left);

}  // namespace vantrel
