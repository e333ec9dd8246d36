#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace nimbrel {

// A throwaway GnuPG home for tests: a short folder under /tmp (gpg-agent's socket path must stay
// short), keys made without pass phrases, and the agent stopped when the home goes away.
class GnupgHome {
  public:
    GnupgHome();
    ~GnupgHome();
    GnupgHome(const GnupgHome&) = delete;
    GnupgHome& operator=(const GnupgHome&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }

    // The environment of a child that should use this home.
    QProcessEnvironment environment() const;

    // Runs gpg in batch mode on this home; the exit code, with its output in *output.
    int gpg(const QStringList& arguments, QByteArray* output = nullptr) const;

    // A key without pass phrase: algorithm "rsa1024" gets an encryption subkey of the same
    // size; "future-default" is ed25519 with a cv25519 subkey. Returns the fingerprint, "" on
    // failure.
    QString makeKey(const QString& userId, const QString& algorithm) const;
    bool addUserId(const QString& fingerprint, const QString& userId) const;

  private:
    QTemporaryDir m_dir;
};

}  // namespace nimbrel
