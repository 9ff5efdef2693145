#pragma once
// Joins the helper's layers: the hooks it needs are set here once, before it serves.

namespace vc {

// The tag library serves the requests itself (never through another helper). Message
// boxes need no presenter: without windows their text goes to standard error and the
// default button answers, so the helper never waits for an operator.
void ComposeHelperLayers();

} // namespace vc
