#pragma once

// Certificates for tests that need a TLS peer, made by the openssl program.

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

namespace velkaron::test {

// A self-signed certificate for "localhost" and 127.0.0.1, valid for two days, with its RSA
// key; written as "cert.pem" and "key.pem" into the folder. False when openssl failed.
bool makeSelfSignedCertificate(const QString &folder, QSslCertificate *certificate, QSslKey *key);

} // namespace velkaron::test
