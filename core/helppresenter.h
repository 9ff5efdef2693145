#pragma once
// Who shows a help page: the programs' own help window, set by the widget layer. Without
// one, ShowHelpFile hands the page to the desktop's browser.
#include <QUrl>
#include <functional>

namespace vc {

// Shows the page (a local file, with the topic's anchor as its fragment); false when it
// could not be shown.
using THelpPagePresenter = std::function<bool(const QUrl &APage)>;
// Returns the previous presenter.
THelpPagePresenter SetHelpPagePresenter(THelpPagePresenter APresenter);
bool HasHelpPagePresenter();

} // namespace vc
