#pragma once
// The advertisement scheduler's window side put together: the main window's dialogs of
// other files reach their windows. The program calls it once before the window is made.
namespace vc::sw {

void ComposeAdsWindows();

} // namespace vc::sw
