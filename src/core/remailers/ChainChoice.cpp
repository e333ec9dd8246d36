#include "core/remailers/ChainChoice.h"

#include "core/state/AppState.h"

namespace nimbrel {

namespace {

// "none" and "chain" lead the selector whenever the chain editor can open.
constexpr qsizetype FixedSelectorEntries = 2;

}  // namespace

QStringList ChainCandidates(const QStringList& selectorItems) {
    return selectorItems.mid(FixedSelectorEntries);
}

void ConfirmChain(AppState& state, const QStringList& chained) {
    state.ChainCount = int(chained.size());
    for (qsizetype i = 0; i < chained.size(); ++i) {
        if (i < state.Chain.size()) {
            state.Chain[i] = chained.at(i);
        } else {
            state.Chain.append(chained.at(i));
        }
    }
}

}  // namespace nimbrel
