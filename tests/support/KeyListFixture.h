#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace nimbrel {

// A program directory holding a key list in PGP 2.x's "-kv" layout: a heading, keys of 1024 and
// 512 bits, a further user ID, a secret key and a key whose user ID has no address.
struct KeyListFixture {
    QTemporaryDir directory;

    static QByteArray listing() {
        return "Key ring: 'pubring.pgp'\r\n"
               "Type bits/keyID    Date       User ID\r\n"
               "pub  1024/0DBF906D 1994/08/27 Jane Doe <jane@example.org>\r\n"
               "                              Jane D <jd@example.net>\r\n"
               "pub   512/6B2D2F8D 1993/01/15 Bob Roe <bob@example.com>\r\n"
               "sec  1024/12345678 1994/08/27 Jane Doe <jane@example.org>\r\n"
               "pub  2048/AABBCCDD 1996/02/02 remailer@example.net\r\n"
               "3 matching keys found.\r\n";
    }

    explicit KeyListFixture(const QString& fileName = QStringLiteral("PUBKEYS.OUT")) {
        QFile file(directory.filePath(fileName));
        if (!file.open(QIODevice::WriteOnly) || file.write(listing()) != listing().size()) {
            qFatal("cannot write the key list");
        }
    }

    QString path() const { return directory.path(); }
};

}  // namespace nimbrel
