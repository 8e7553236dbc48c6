/*
 * Enables or disables the main panel's "bt_make" button through Data.
 */
#include "app/data.h"

namespace vantrel {

void Data::setMakeEnabled(bool enabled) { guis[kMainPanel].button(u"bt_make").enabled = enabled; }

}  // namespace vantrel
