// The helper's composition, run in a program without windows.
#include "helper/composition.h"

#include "core/sysutils.h"
#include "data/tags_tagger.h"

#include <gtest/gtest.h>

TEST(HelperComposition, ServesTagsItselfAndNeverWaitsForAnOperator)
{
    SetTagLibUseHelper(true);
    FreeTagLibLoader();
    vc::ComposeHelperLayers();
    EXPECT_FALSE(GetTagLibUseHelper());
    EXPECT_NO_THROW(GetTagLibLoader());
    // No presenter is needed: without windows a box answers with its default button.
    const vc::TMessageBoxPresenter old = vc::SetMessageBoxPresenter({});
    EXPECT_EQ(MyMessageBox(QStringLiteral("text"), QStringLiteral("caption"), MB_YESNO), IDYES);
    EXPECT_EQ(MyMessageBox(QStringLiteral("text"), QStringLiteral("caption"), MB_OK), IDOK);
    vc::SetMessageBoxPresenter(old);
    FreeTagLibLoader();
}
