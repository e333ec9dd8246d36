#pragma once

#include <QStringList>

namespace nimbrel {

struct AppState;

// The remailer selector as the plain search builds it: every entry looked for in every
// capability line, in order, its found-marks collected from the words of those lines until all
// checked options are found.
// The reference the selector's index is held to; checked is a bit set over the Remailers-menu
// options in the order RemailersCP, AnonSend, XAnon, PGP, Cut, Latent, Hash, Post.
QStringList LineByLineSelector(const AppState& state, unsigned checked);

}  // namespace nimbrel
