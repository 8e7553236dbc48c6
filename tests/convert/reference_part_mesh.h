// The part mesh built plainly, face after face on one thread, that buildPartMesh must equal.
#pragma once

#include "convert/converted_model.h"
#include "mqo/document.h"

namespace vantrel::reference {

// Fills part.indexGroups and part.meshData as buildPartMesh does.
void buildPartMesh(ModelPart& part, const MqoObject& object, const Array<MqoMaterial>& materials, int32 cutMode,
                   bool doubleSided, double scale);

}  // namespace vantrel::reference
