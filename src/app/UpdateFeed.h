#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

#include "platform/UserError.h"

namespace tessora {

// The newer version an update feed offers, and the page where the user downloads it.
struct UpdateOffer {
    QString version;
    QUrl downloadPage;
    bool operator==(const UpdateOffer&) const = default;
};

// A feed that cannot be fetched, read or trusted; carries the German text for the user.
class UpdateFeedError : public UserError {
public:
    using UserError::UserError;
};

// The signed update feed. Its whole format:
//
//     version: 2.4.1
//     page: https://tessora.example/download
//     signature: 9yGKc3Vh...Aw==
//
// UTF-8 text, one "key: value" per line, lines ending in "\n" ("\r\n" is read as well). "version" is the
// newest version, one to four whole numbers joined by "."; "page" is the https address of its download
// page; other keys are ignored, each key appears at most once. The last line is "signature: " and the
// base64 of the Ed25519 signature over every byte before that line (the lines above with their line
// breaks). The key built into the application is the base64 of the raw 32-byte Ed25519 public key.
// Nothing of a feed is read before its signature has been verified.
namespace UpdateFeed {

// The most bytes a feed may have.
inline constexpr qint64 maximumSize = 64 * 1024;

// The offer of a feed body verified with the base64 public key. Throws UpdateFeedError when the key is
// not an Ed25519 public key, the body is too large, unsigned or wrongly signed, or lacks a valid
// version or download page.
UpdateOffer read(const QByteArray& body, const QString& publicKeyBase64);

// The numbers of a version text ("2.10.1" gives 2, 10, 1); absent unless it is one to four whole
// numbers of at most nine digits joined by ".".
std::optional<QList<quint32>> versionNumbers(const QString& version);
// Whether version a comes after version b; missing trailing numbers count as 0 ("1.0" equals "1").
// False when either is not a valid version.
bool isNewer(const QString& a, const QString& b);

// Whether a feed may be fetched from the address: https with a host, or plain http to a loopback
// address (127.0.0.0/8, ::1), which only a program on this machine can answer.
bool isAllowedAddress(const QUrl& url);

}  // namespace UpdateFeed

}  // namespace tessora
