#pragma once
// Joins the helper's layers: the hooks it needs are set here once, before it serves.

#include <QString>

namespace vc {

// The tag library serves the requests itself (never through another helper). Message
// boxes need no presenter: without windows their text goes to standard error and the
// default button answers, so the helper never waits for an operator.
void ComposeHelperLayers();

// The encoder mode copies a track's additional information too: the settings are read
// from the data folder the helper's own folder leads to (as for the player beside it) and
// the track-record storage they name is opened.
void ComposeEncoderLayers(const QString &AProgramPath);

} // namespace vc
