#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

typedef struct evp_pkey_st EVP_PKEY;

namespace tessora::test {

// A fresh Ed25519 key pair that signs feeds the way the publisher does.
class FeedSigner {
public:
    FeedSigner();
    ~FeedSigner();
    // The base64 of the raw public key, as the build holds it.
    QString publicKey() const;
    // The lines with the signature line appended.
    QByteArray sign(const QByteArray& lines) const;
    // The raw signature of the bytes.
    QByteArray signature(const QByteArray& bytes) const;

private:
    EVP_PKEY* key_;
};

// A feed offering the version with the download page, signed by the signer.
QByteArray signedFeed(const FeedSigner& signer, const QString& version,
                      const QString& page = QStringLiteral("https://tessora.example/download"));

}  // namespace tessora::test
