// IK chains that a solver cannot use as written: the export says so and writes them as before.
#pragma once

#include "convert/notice.h"
#include "pmd/pmd_data.h"

namespace vantrel {

// One notice for the chain links that are not ancestors of their chain's target bone (a
// solver turns the links to bring the target to the IK bone, so such a link moves nothing),
// counting them and naming the first chain and link.
Array<Notice> ikChainWarnings(const PmdData& pmd);

}  // namespace vantrel
