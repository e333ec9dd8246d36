#pragma once

#include "core/remailers/RemailerKeyRing.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace nimbrel {

class ChildProcessRunner;
class PgpDriver;
struct AppState;

// The remailers' keys from a fetched key ring, on their way into the user's key ring: read
// against the remailers listed now (the capability lines and the remailer list), shown to the
// user, and the chosen ones added through the PGP program, which then lists the ring into
// PUBKEYS.OUT.
class RemailerKeys {
  public:
    RemailerKeys(AppState& state, ChildProcessRunner& runner, PgpDriver& pgp);
    ~RemailerKeys();

    // Reads a fetched ring. "" on success; else why not. The keys of an earlier ring are gone.
    QString read(const QByteArray& ring);
    // The keys of the ring last read, in its order; what GnuPG said when it read only part.
    const std::vector<RingKey>& keys() const;
    QString warning() const;

    // Adds the offered keys with these fingerprints, all of them or (as far as PGP allows)
    // none, and forgets the ring. The report for the user; added is false when nothing was
    // asked for or it failed.
    struct Outcome {
        bool added = false;
        QString message;
    };
    Outcome add(const QStringList& fingerprints);

  private:
    AppState& m_state;
    ChildProcessRunner& m_runner;
    PgpDriver& m_pgp;
    std::unique_ptr<FetchedKeyRing> m_ring;
};

}  // namespace nimbrel
