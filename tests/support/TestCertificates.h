#pragma once

#include <QString>

namespace nimbrel {

// A throwaway certificate authority and a server certificate signed by it, made with the
// openssl command in a folder of the test's: ca.pem, server.pem and server.key.
struct TestCertificates {
    QString caFile;
    QString certificateFile;
    QString keyFile;

    // The server certificate names the given subjectAltName entries ("DNS:localhost").
    // "" on success, else why the files could not be made.
    QString make(const QString& directory, const QString& subjectAltNames);
};

}  // namespace nimbrel
