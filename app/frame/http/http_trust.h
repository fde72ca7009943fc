#pragma once
// The extended trust context of the update server's client: the platform's
// root certificates plus four public roots (ISRG Root X1 and X2, USERTrust
// RSA and ECC Certification Authority) that older systems lack. It only adds
// trust; it refuses nothing the standard validation accepts.

#include <QSslConfiguration>
#include <QStringList>

namespace torvel {

struct ExtendedTrust {
    QSslConfiguration configuration;
    int rootsAdded = 0; // roots that base did not hold yet
};

// base with the four roots added, in the order named above.
ExtendedTrust makeExtendedTrustContext(const QSslConfiguration &base);

// Made once from the default configuration and shared.
const ExtendedTrust &extendedTrustContext();

QStringList extendedTrustRootNames();

} // namespace torvel
