/*
 * Verifies that an update feed is read only when its signature and its content hold, that versions
 * compare by number and that feed addresses are limited. A feed is a text of "key: value" lines
 * closed by a signature line; the tests have a FeedSigner sign such texts and give them to
 * UpdateFeed::read with a public key. Refusals are thrown, and a helper turns them into their
 * texts so that tables can compare them. The signature is judged before the content: an empty
 * body, which lacks both, is reported for its signature.
 */
#include "app/UpdateFeed.h"

#include <gtest/gtest.h>

#include <functional>

#include "FeedSigner.h"
#include "support/Printers.h"

using namespace tessora;
using test::FeedSigner;

namespace {

// Gives the text of the UpdateFeedError that read() throws. An exception of another type is not
// caught here and fails the test.
QString refusal(const QByteArray& body, const QString& key) {
    try {
        UpdateFeed::read(body, key);
    } catch (const UpdateFeedError& error) {
        return error.errorDescription();
    }
    // Stands for a feed that was accepted. It differs from each refusal text in the tables, so a
    // bad feed that gets through shows up as a mismatch.
    return QStringLiteral("gelesen");
}

}  // namespace

TEST(UpdateFeedTest, ReadsTheOfferOfAFeedSignedWithTheBuiltInKey) {
    const FeedSigner signer;
    const UpdateOffer expected{"2.10.1", QUrl("https://tessora.example/download?v=2")};
    EXPECT_EQ(UpdateFeed::read(test::signedFeed(signer, "2.10.1", "https://tessora.example/download?v=2"),
                               signer.publicKey()),
              expected);

    // Line breaks of either kind, blank lines, unknown keys and no final line break.
    const QByteArray lines =
        "notes: Fehlerbehebungen\r\n\r\nversion:2.10.1\r\npage:   https://tessora.example/download?v=2\r\n";
    // Blanks after the colon are optional and no part of the value: "version:2.10.1" and "page:
    // https…" have to give the same offer as the plain feed above.
    QByteArray body = signer.sign(lines);
    // Only the last byte changes, behind the signed lines, so the signature still holds: first the
    // feed ends in a lone carriage return, then the chop leaves no line end at all.
    body.replace(body.size() - 1, 1, "\r");
    EXPECT_EQ(UpdateFeed::read(body, signer.publicKey()), expected);
    body.chop(1);
    EXPECT_EQ(UpdateFeed::read(body, signer.publicKey()), expected);
}

TEST(UpdateFeedTest, RefusesFeedsThatAreNotSignedByTheKeyOrNotWellFormed) {
    const FeedSigner signer;
    const FeedSigner stranger;
    const QString signature = "Die Signatur der Versionsliste ist ungültig.";
    const QString damaged = "Die Versionsliste ist beschädigt.";
    const QByteArray good = test::signedFeed(signer, "2.0");
    struct Case {
        const char* name;
        QByteArray body;
        QString expected;
    };
    QByteArray tampered = good;
    // Base64 knows no dot, so the replacement cannot hit the signature value; it changes signed
    // text and leaves the signature as it was.
    tampered.replace("2.0", "9.0");
    // Blank lines are allowed in a feed, so the size alone has to be the reason for this refusal;
    // the body exceeds the limit by the length of the good feed.
    QByteArray padded = QByteArray(UpdateFeed::maximumSize, '\n') + good;
    // An Ed25519 signature has 64 bytes, so the one made of 63 is a byte short. The bodies
    // expected to be damaged are all signed with the right key, which means their refusal can come
    // only from reading the lines.
    const Case cases[] = {
        {"version changed after signing", tampered, signature},
        {"signed by another key", test::signedFeed(stranger, "2.0"), signature},
        {"unsigned", "version: 2.0\npage: https://tessora.example/\n", signature},
        {"line after the signature", good + "version: 9.0\n", signature},
        {"signature not base64", "version: 2.0\nsignature: ***\n", signature},
        {"signature too short", "version: 2.0\nsignature: " + QByteArray(63, 'a').toBase64() + "\n",
         signature},
        {"empty", "", signature},
        {"no version", signer.sign("page: https://tessora.example/\n"), damaged},
        {"version with letters", test::signedFeed(signer, "2.0b"), damaged},
        {"five numbers", test::signedFeed(signer, "1.2.3.4.5"), damaged},
        {"empty number", test::signedFeed(signer, "2..1"), damaged},
        {"page over plain http", test::signedFeed(signer, "2.0", "http://tessora.example/"), damaged},
        {"page of another scheme", test::signedFeed(signer, "2.0", "file:///usr/bin/true"), damaged},
        {"no page", signer.sign("version: 2.0\n"), damaged},
        {"key twice", signer.sign("version: 1.0\nversion: 2.0\npage: https://tessora.example/\n"), damaged},
        {"line without key", signer.sign("version: 2.0\npage: https://tessora.example/\nkaputt\n"), damaged},
        {"not UTF-8", signer.sign("version: 2.0\npage: https://tessora.example/\nnotes: \xff\n"), damaged},
        {"too large", padded, "Die Versionsliste ist zu groß."},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(c.body, signer.publicKey()), c.expected) << c.name;
}

TEST(UpdateFeedTest, AKeyThatIsNoEd25519PublicKeyReadsNothing) {
    const FeedSigner signer;
    const QByteArray feed = test::signedFeed(signer, "2.0");
    const QString bad = "Der Schlüssel für die Update-Prüfung ist ungültig.";
    // The last key is proper base64 but decodes to 31 bytes, one fewer than an Ed25519 public key
    // has, so the length has to be checked after decoding.
    for (const QString& key : {QString(), QString("   "), QString("kein Schlüssel"),
                               QString::fromLatin1(QByteArray(31, 'k').toBase64())})
        EXPECT_EQ(refusal(feed, key), bad) << key.toStdString();
    // A blank before the key and a line break after it do not count, as with a key pasted into a
    // build setting.
    EXPECT_EQ(refusal(feed, " " + signer.publicKey() + "\n"), "gelesen");
}

TEST(UpdateFeedTest, VersionsCompareNumberByNumber) {
    struct Case {
        const char* a;
        const char* b;
        bool newer;
    };
    // Numbers that one side lacks count as 0: "1.0" is not newer than "1", but "1.0.1" is. "1.10"
    // beats "1.9" because 10 > 9, where a comparison of texts would say the opposite. A version
    // that cannot be read on either side is never an update.
    const Case cases[] = {
        {"0.2", "0.1.0", true},     {"1.10", "1.9", true}, {"1.9", "1.10", false},  {"1.0", "1", false},
        {"1.0.1", "1", true},       {"2", "2.0.0", false}, {"10", "9.99.99", true}, {"2.0b", "1.0", false},
        {"2.0", "1.0-beta", false}, {"", "0", false},
    };
    for (const Case& c : cases) EXPECT_EQ(UpdateFeed::isNewer(c.a, c.b), c.newer) << c.a << " vs " << c.b;
    EXPECT_EQ(UpdateFeed::versionNumbers("2.10.1"), (QList<quint32>{2, 10, 1}));
    // Ten digits are refused although 1234567890 would fit into a quint32, so the bound is tighter
    // than the range of the type.
    EXPECT_FALSE(UpdateFeed::versionNumbers("1234567890"));
}

TEST(UpdateFeedTest, FeedsComeOverHttpsOrFromThisMachineOnly) {
    struct Case {
        const char* url;
        bool allowed;
    };
    // Plain http is accepted for loopback addresses written as numbers, the whole 127.x.x.x range
    // and ::1. "localhost" is a name that first has to be resolved, so it is refused like any
    // other host. https needs a host but may name any.
    const Case cases[] = {
        {"https://updates.tessora.example/feed.txt", true},
        {"http://127.0.0.1:8080/feed.txt", true},
        {"http://127.1.2.3/feed.txt", true},
        {"http://[::1]:8080/feed.txt", true},
        {"http://localhost/feed.txt", false},
        {"http://updates.tessora.example/feed.txt", false},
        {"ftp://127.0.0.1/feed.txt", false},
        {"file:///tmp/feed.txt", false},
        {"https:///feed.txt", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(UpdateFeed::isAllowedAddress(QUrl(c.url)), c.allowed) << c.url;
}
