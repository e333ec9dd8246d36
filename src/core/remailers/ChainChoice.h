#pragma once

#include <QStringList>

namespace nimbrel {

struct AppState;

// What the chain editor takes from the remailer selector and gives to the chain builder.

// The remailers offered for a chain: the selector's entries behind its fixed "none" and
// "chain", unfiltered and in their order.
QStringList ChainCandidates(const QStringList& selectorItems);

// OK: ChainCount and Chain 1 .. ChainCount become the chained entries, first hop first. Entries
// of an earlier, longer chain stay behind ChainCount, where nothing reads them.
void ConfirmChain(AppState& state, const QStringList& chained);

}  // namespace nimbrel
