// A load that loses something says so: no cut-short copy of a file converts in silence.
#include <gtest/gtest.h>

#include "convert/load_model.h"
#include "tests/support/temp_dir.h"

namespace vantrel {
namespace {

using test::TempDir;

// Every real file ends with "Eof", so each shorter copy of one, cut anywhere before it, either
// is no MQO document or converts with a warning.
TEST(LoadWarnings, EveryCopyCutShortIsToldOrRefused) {
  const std::string whole =
      "Metasequoia Document\nFormat Text Ver 1.0\n\nScene {\n\tamb 0.250 0.250 0.250\n}\n"
      "Material 1 {\n\t\"m\" col(1.000 1.000 1.000 1.000) dif(0.800)\n}\n"
      "Object \"a\" {\n\tdepth 0\n\tvertex 3 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t0 1 0\n\t}\n"
      "\tface 1 {\n\t\t3 V(0 1 2) M(0) UV(0 0 1 0 0 1)\n\t}\n}\n"
      "Object \"b\" {\n\tdepth 1\n\tvertex 4 {\n\t\t0 0 1\n\t\t1 0 1\n\t\t1 1 1\n\t\t0 1 1\n\t}\n"
      "\tface 1 {\n\t\t4 V(0 1 2 3) M(0)\n\t}\n}\nEof\n";
  TempDir dir;
  const size_t eofEnd = whole.rfind("Eof") + 3;
  for (size_t length = 0; length <= whole.size(); ++length) {
    dir.write("m.mqo", whole.substr(0, length));
    ConvertedModel model;
    const LoadResult loaded = loadConvertedModel(dir.str("m.mqo"), {}, model);
    if (loaded.status != LoadStatus::loaded) continue;
    if (length < eofEnd) {
      EXPECT_FALSE(loaded.warnings.empty()) << "cut after " << length << " bytes: " << whole.substr(0, length);
    } else {
      EXPECT_TRUE(loaded.warnings.empty()) << length;
    }
  }
}

}  // namespace
}  // namespace vantrel
