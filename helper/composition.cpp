#include "helper/composition.h"

#include "data/tags_tagger.h"

namespace vc {

void ComposeHelperLayers()
{
    SetTagLibUseHelper(false);
    CreateTagLibLoader();
}

} // namespace vc
