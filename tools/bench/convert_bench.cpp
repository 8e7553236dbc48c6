#include "tools/bench/convert_bench.h"

namespace vantrel::bench {

void printConvertFigures(const s3d::String&, double) {}

}  // namespace vantrel::bench
