/*
 * Signs feed text with an Ed25519 key made on construction and released on destruction.
 * signedFeed() builds the lines, sign() appends their signature as the last line, and publicKey()
 * gives the base64 text that verifies it.
 */
#include "FeedSigner.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace tessora::test {

FeedSigner::FeedSigner() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {
    if (!key_) throw std::runtime_error("no Ed25519 key");
}

FeedSigner::~FeedSigner() { EVP_PKEY_free(key_); }

QString FeedSigner::publicKey() const {
    // A raw Ed25519 public key has 32 bytes, which become 44 base64 characters.
    unsigned char raw[32];
    size_t length = sizeof raw;
    EVP_PKEY_get_raw_public_key(key_, raw, &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(raw), qsizetype(length)).toBase64());
}

QByteArray FeedSigner::signature(const QByteArray& bytes) const {
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char raw[64];
    size_t length = sizeof raw;
    // Ed25519 takes no separate digest, so the digest argument is null and the whole message is
    // signed in one call.
    if (EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_) != 1 ||
        EVP_DigestSign(context.get(), raw, &length, reinterpret_cast<const unsigned char*>(bytes.constData()),
                       size_t(bytes.size())) != 1)
        throw std::runtime_error("signing failed");
    return QByteArray(reinterpret_cast<const char*>(raw), qsizetype(length));
}

QByteArray FeedSigner::sign(const QByteArray& lines) const {
    // The signature covers the lines with their final newline, but not the signature line itself.
    return lines + "signature: " + signature(lines).toBase64() + "\n";
}

QByteArray signedFeed(const FeedSigner& signer, const QString& version, const QString& page) {
    return signer.sign(("version: " + version + "\npage: " + page + "\n").toUtf8());
}

}  // namespace tessora::test
