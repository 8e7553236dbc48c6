// The export of a converted model as a PMD file, shared by the application and vantrel-convert.
// The steps stay separately callable: the application shows its save dialog between
// prepareExport and writePmdFile (the side files are read before the dialog).
#pragma once

#include "convert/converted_model.h"
#include "platform/binary_writer.h"
#include "convert/notice.h"
#include "pmd/pmd_data.h"

namespace vantrel {

struct ExportOptions {
  bool applySettings = false;  // read base path + ".xml"
  bool applyComments = false;  // read base path + "_ja.txt" and "_en.txt"
};

// Parent folder + base name of the model's path: "/m/robot" for "/m/robot.mqo", "/w/lnk/../robot"
// for "lnk/../robot.mqo" read from /w, so the side files are those beside the file the system
// read (the folder lnk's target is in).
String exportBasePath(const String& modelPath);

// What an export writes, ready before the save dialog is shown.
struct PreparedExport {
  PmdData pmd;
  String modelPath;          // the model's file, which an output must never replace
  Array<String> sideFiles;   // the side files read for it, likewise
  Array<Notice> warnings;    // what the export left out; it still goes on
  Optional<Notice> failure;  // set when the export must not go on: nothing is to be written
};

// buildPmdData, markTipBones, then the settings file and the comment files when asked: one
// that is missing adds a warning, one that exists but cannot be used sets failure.
PreparedExport prepareExport(const ConvertedModel& model, const ExportOptions& options);

struct PmdWriteResult {
  bool written = false;
  Notice reason;           // why nothing was written, when written is false, with the system's reason
  Array<Notice> warnings;  // what the written file leaves out
};

// Ends a writer opened with openReplacing: the target is replaced only when every write took
// all its bytes (allWritten) and the close succeeded; otherwise the writer is released unclosed,
// which drops the temporary file and leaves the target as it was.
bool commitPmdFile(s3d::BinaryWriter& writer, bool allWritten);

// Refuses data beyond the file's limits before touching the disk, then writes through a
// temporary file in the target's folder that replaces the target only when complete.
PmdWriteResult writePmdFile(const PmdData& pmd, const String& path);

// The vertex limit checked on the model itself, before its PMD data is built (which holds every
// vertex once more): the reason writePmdFile would give, or empty.
Optional<Notice> vertexLimitRefusal(const ConvertedModel& model);

// The first PMD limit that an export of the model passes whatever its side files say (the
// vertices, then the bones, display frames and values of the PMD data built from it), as the
// export would give it; empty when it fits. The application asks right after a load.
Optional<Notice> modelLimitRefusal(const ConvertedModel& model);

// Why a prepared export must not be written: its failure, or the first value beyond a PMD
// limit; empty when it may go on. The application asks before its save dialog.
Optional<Notice> exportRefusal(const PreparedExport& prepared);

// writePmdFile for a prepared export; refuses one whose preparation failed, and an output that
// turns out to be the model itself or one of the side files read for it, as the system resolves
// it right before the new file would be put in place (nothing is written then, and no folder
// made for it stays).
PmdWriteResult writePmdFile(const PreparedExport& prepared, const String& path);

}  // namespace vantrel
