// Reading a feed starts at the end: the signature line is cut off and checked against everything before
// it, so a tampered or foreign feed never reaches the parser of its lines.
#include "app/UpdateFeed.h"

#include <openssl/evp.h>

#include <QHash>
#include <QHostAddress>
#include <QRegularExpression>
#include <memory>

namespace tessora::UpdateFeed {

namespace {

constexpr int ed25519KeySize = 32;
constexpr int ed25519SignatureSize = 64;
const QByteArray signaturePrefix = QByteArrayLiteral("signature:");

UpdateFeedError damaged() { return UpdateFeedError(QStringLiteral("Die Versionsliste ist beschädigt.")); }

// A missing, malformed or wrong signature gives this same error.
UpdateFeedError badSignature() {
    return UpdateFeedError(QStringLiteral("Die Signatur der Versionsliste ist ungültig."));
}

// Fails on the first character that is not valid base64, where Qt's default would skip it. Empty
// text decodes to an empty array, so callers must still check the size.
std::optional<QByteArray> strictBase64(const QByteArray& text) {
    const auto decoded = QByteArray::fromBase64Encoding(
        text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return *decoded;
}

// The key and context are freed on every return path by their unique_ptr. A key that OpenSSL
// cannot load counts as a failed verification.
bool verify(const QByteArray& message, const QByteArray& signature, const QByteArray& key) {
    using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
    using Context = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
    const Key publicKey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                    reinterpret_cast<const unsigned char*>(key.constData()),
                                                    size_t(key.size())),
                        &EVP_PKEY_free);
    if (!publicKey) return false;
    const Context context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 takes no separate digest, so the digest argument is null and the whole message goes
    // to the one-shot EVP_DigestVerify.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()) != 1)
        return false;
    // OpenSSL reports failure as 0 or a negative number, so only exactly 1 may count as verified.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()),
                            reinterpret_cast<const unsigned char*>(message.constData()),
                            size_t(message.size())) == 1;
}

// Used for the signature line alone. The lines before it keep their carriage returns for
// verification, because those bytes are part of what was signed.
QByteArray withoutCarriageReturn(QByteArray line) {
    if (line.endsWith('\r')) line.chop(1);
    return line;
}

// The "key: value" lines of a verified feed.
QHash<QString, QString> fields(const QByteArray& signedPart) {
    const QString text = QString::fromUtf8(signedPart);
    // Decoding replaces invalid bytes with a substitute character, so encoding the text again
    // gives different bytes.
    if (text.toUtf8() != signedPart) throw damaged();  // not UTF-8
    QHash<QString, QString> result;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        // Also skips the empty piece that split yields after the final line break.
        if (line.trimmed().isEmpty()) continue;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // Rejects a line with no colon (-1) and one that starts with it (0). Only the first colon
        // separates, so an address keeps its own colons.
        if (colon <= 0) throw damaged();
        const QString key = line.left(colon).trimmed();
        // A repeated key is refused, so it never depends on line order which version or page
        // counts.
        if (result.contains(key)) throw damaged();
        result.insert(key, line.mid(colon + 1).trimmed());
    }
    return result;
}

}  // namespace

UpdateOffer read(const QByteArray& body, const QString& publicKeyBase64) {
    const auto key = strictBase64(publicKeyBase64.trimmed().toLatin1());
    if (!key || key->size() != ed25519KeySize)
        throw UpdateFeedError(QStringLiteral("Der Schlüssel für die Update-Prüfung ist ungültig."));
    if (body.size() > maximumSize) throw UpdateFeedError(QStringLiteral("Die Versionsliste ist zu groß."));

    QByteArray rest = body;
    // Drops a single final break only. A further blank line at the end would become the last line
    // and fail as a missing signature.
    if (rest.endsWith('\n')) rest.chop(1);
    const qsizetype lastBreak = rest.lastIndexOf('\n');
    // The break itself stays in the signed part: for "a: 1\nsignature: x" lastBreak is 4 and the
    // first 5 bytes are signed. With no break it is -1, which leaves the signed part empty and
    // takes the whole text as the last line.
    const QByteArray signedPart = rest.left(lastBreak + 1);
    const QByteArray lastLine = withoutCarriageReturn(rest.mid(lastBreak + 1));
    if (!lastLine.startsWith(signaturePrefix)) throw badSignature();
    const auto signature = strictBase64(lastLine.mid(signaturePrefix.size()).trimmed());
    if (!signature || signature->size() != ed25519SignatureSize || !verify(signedPart, *signature, *key))
        throw badSignature();

    const QHash<QString, QString> values = fields(signedPart);
    UpdateOffer offer;
    // A missing key gives an empty text, which the checks below reject as damaged.
    offer.version = values.value(QStringLiteral("version"));
    offer.downloadPage = QUrl(values.value(QStringLiteral("page")), QUrl::StrictMode);
    if (!versionNumbers(offer.version)) throw damaged();
    // Stricter than isAllowedAddress: a download page must be https even on a loopback host.
    if (!offer.downloadPage.isValid() || offer.downloadPage.scheme() != QLatin1String("https") ||
        offer.downloadPage.host().isEmpty())
        throw damaged();
    return offer;
}

// Nine digits give at most 999999999, which fits a quint32, so the conversion cannot overflow.
// "1..2" and "1.2.3.4.5" do not match.
std::optional<QList<quint32>> versionNumbers(const QString& version) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,3}$"));
    if (!pattern.match(version).hasMatch()) return std::nullopt;
    QList<quint32> numbers;
    for (const QString& part : version.split(QLatin1Char('.'))) numbers.append(part.toUInt());
    return numbers;
}

// Compares number by number from the left, and the first difference decides: "2.10" is newer than
// "2.9" because 10 > 9, although it sorts lower as text. Equal versions give false.
bool isNewer(const QString& a, const QString& b) {
    const auto left = versionNumbers(a);
    const auto right = versionNumbers(b);
    if (!left || !right) return false;
    for (qsizetype i = 0; i < std::max(left->size(), right->size()); ++i) {
        const quint32 x = i < left->size() ? left->at(i) : 0;
        const quint32 y = i < right->size() ? right->at(i) : 0;
        if (x != y) return x > y;
    }
    return false;
}

// Applied to the feed address and to each redirect target. For http the host must be a literal
// loopback address; the name "localhost" does not parse as one and is refused, since no name is
// looked up here.
bool isAllowedAddress(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    if (url.scheme() == QLatin1String("https")) return true;
    return url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isLoopback();
}

}  // namespace tessora::UpdateFeed
