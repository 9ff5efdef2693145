/*
 * Holds the one shared table of editors, empty until they are registered.
 */
#include "player/scheduler/vc_itemeditors.h"

namespace vc {

TItemEditors &ItemEditors()
{
    static TItemEditors GEditors;
    return GEditors;
}

} // namespace vc
