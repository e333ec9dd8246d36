/*
 * Holds one fetched key ring between reading it and adding the keys chosen from it. read() makes a
 * new FetchedKeyRing, keys() and warning() look into it, and add() takes the blocks out, drops the
 * ring and passes them to the PGP driver. After add(), whatever its outcome, another read() is
 * needed before keys can be added.
 */
#include "core/remailers/RemailerKeys.h"

#include "core/pgp/PgpDriver.h"
#include "core/state/AppState.h"

namespace nimbrel {

RemailerKeys::RemailerKeys(AppState& state, ChildProcessRunner& runner, PgpDriver& pgp)
    : m_state(state), m_runner(runner), m_pgp(pgp) {}

RemailerKeys::~RemailerKeys() = default;

QString RemailerKeys::read(const QByteArray& ring) {
    m_ring = std::make_unique<FetchedKeyRing>(m_runner);
    return m_ring->read(ring, listedRemailerAddresses(m_state.RemailerCaps + m_state.List1));
}

// The reference points into the current ring, so it must not be used after the next read() or
// add().
const std::vector<RingKey>& RemailerKeys::keys() const {
    static const std::vector<RingKey> none;
    return m_ring ? m_ring->keys() : none;
}

QString RemailerKeys::warning() const {
    return m_ring ? m_ring->warning() : QString();
}

RemailerKeys::Outcome RemailerKeys::add(const QStringList& fingerprints) {
    if (fingerprints.isEmpty()) {
        m_ring.reset();
        return {false, QStringLiteral("No remailer keys were added.")};
    }
    // The blocks are copied out first, since the ring's own copies go with it.
    const QByteArray blocks = m_ring ? m_ring->blocksOf(fingerprints) : QByteArray();
    // The throwaway home has served its purpose.
    m_ring.reset();
    if (blocks.isEmpty()) {
        return {false, QStringLiteral("No remailer keys were added: the chosen keys are not "
                                      "among the remailer keys offered.")};
    }
    const QString problem = m_pgp.AddKeyBlock(QString::fromUtf8(blocks));
    if (!problem.isEmpty()) {
        return {false, QStringLiteral("The remailer keys could not be added to your key ring.  ") +
                           problem};
    }
    return {true,
            QStringLiteral("Remailer keys added to your key ring: %1.").arg(fingerprints.size())};
}

}  // namespace nimbrel
