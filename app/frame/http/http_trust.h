#pragma once
// The extended trust context of the update server's client: the platform's
// root certificates plus four public roots (ISRG Root X1 and X2, USERTrust
// RSA and ECC Certification Authority) that older systems lack. It only adds
// trust; it refuses nothing the standard validation accepts.

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStringList>

namespace torvel {

struct ExtendedTrust {
    QSslConfiguration configuration;
    int rootsAdded = 0; // roots that base did not hold yet
};

// The four roots, in the order named above.
QList<QSslCertificate> extendedTrustRoots();

// base with `roots` added in their order (a root base already holds is
// skipped).
ExtendedTrust makeExtendedTrustContext(const QSslConfiguration &base,
                                       const QList<QSslCertificate> &roots = extendedTrustRoots());

// Made once from the default configuration and shared.
const ExtendedTrust &extendedTrustContext();

QStringList extendedTrustRootNames();

} // namespace torvel
