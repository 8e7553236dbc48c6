// Loading an MQO file into a converted model, shared by the application and vantrel-convert.
#pragma once

#include "convert/converted_model.h"
#include "mqo/document.h"
#include "convert/notice.h"

namespace vantrel {

// The panels' initial choices: 0.125, projection cutting, single-sided.
struct LoadOptions {
  double scale = 0.125;
  int32 cutting = 2;  // 0 simple, 1 fan, 2 projection
  bool doubleSided = false;
  ConversionUse use = ConversionUse::preview;  // vantrel-convert: export alone
  // vantrel-convert: a PMD file holds one bone per object, so a model with more is refused as
  // soon as reading passes that many, before they take the memory
  size_t objectLimit = SIZE_MAX;
};

// "addFaceForDouble" first when double-sided, then "cut" + the mode in two digits.
Array<String> conversionOptions(const LoadOptions& options);

// tooLarge: a line longer than the reader holds, or more objects than objectLimit; cannotRead:
// a read failed (an I/O error) after the file opened
enum class LoadStatus { loaded, cannotOpen, cannotRead, notMqoDocument, outOfMemory, cannotDecode, tooLarge };

struct LoadResult {
  LoadStatus status = LoadStatus::cannotOpen;
  Notice reason;           // why it failed, when it did
  Array<Notice> warnings;  // what the conversion left out of a loaded model
};

// Opens the file, reads it into document (a fresh one; its path set to path) and converts it
// into model. document keeps what was read (the application takes its lights from it). When
// memory runs out, both are emptied and the status says so.
LoadResult loadConvertedModel(const String& path, const LoadOptions& options, ConvertedModel& model,
                              MqoDocument& document);

// The same with a document of its own, freed object by object as it is converted: the model
// holds all that an export reads.
LoadResult loadConvertedModel(const String& path, const LoadOptions& options, ConvertedModel& model);

// The two steps of a load, so that a file read once can be converted in several ways (the fuzz
// target): the reading, with every refusal of a load (status loaded when it may be converted),
// then the conversion of what was read, which keeps document (the application's load) or frees
// it object by object (the command's).
LoadResult readModelDocument(const String& path, const LoadOptions& options, MqoDocument& document);
LoadResult convertReadDocument(MqoDocument& document, const LoadOptions& options, ConvertedModel& model);
LoadResult convertReadDocument(MqoDocument&& document, const LoadOptions& options, ConvertedModel& model);

}  // namespace vantrel
