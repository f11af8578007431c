#include "model/DocumentClaims.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace tessora {
namespace {

// The OCR of document 1 does not begin while the claims stand, and begins once `release` has run.
void expectOCRWaitsFor(DocumentClaims& claims, const std::function<void()>& release) {
    std::atomic<bool> started = false;
    std::thread recognition([&] {
        const DocumentClaims::Recognising recognising(claims, 1);
        started = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(started);

    release();
    recognition.join();
    EXPECT_TRUE(started);
}

TEST(DocumentClaimsTest, NoReplacementOfADocumentUnderOCR) {
    DocumentClaims claims;
    {
        const DocumentClaims::Recognising recognising(claims, 1);
        EXPECT_FALSE(claims.claimForReplacement(1));
        EXPECT_TRUE(claims.claimForReplacement(2));
        claims.endReplacements();
    }
    EXPECT_TRUE(claims.claimForReplacement(1));
}

TEST(DocumentClaimsTest, OCRWaitsForTheCheckThatClaimedItsDocument) {
    DocumentClaims claims;
    ASSERT_TRUE(claims.claimForReplacement(1));
    std::atomic<bool> claimedStarted = false, otherStarted = false;
    std::thread claimed([&] {
        const DocumentClaims::Recognising recognising(claims, 1);
        claimedStarted = true;
    });
    std::thread other([&] {
        const DocumentClaims::Recognising recognising(claims, 2);
        otherStarted = true;
    });
    other.join();
    EXPECT_TRUE(otherStarted);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(claimedStarted);

    claims.endReplacements();
    claimed.join();
    EXPECT_TRUE(claimedStarted);
}

TEST(DocumentClaimsTest, TheTextIndexLeavesADocumentOfTheOthersAloneAndOCRWaitsForItsExtraction) {
    DocumentClaims claims;
    {
        const DocumentClaims::Recognising recognising(claims, 1);
        EXPECT_FALSE(claims.claimForExtraction(1));
    }
    ASSERT_TRUE(claims.claimForReplacement(2));
    EXPECT_FALSE(claims.claimForExtraction(2));
    claims.endReplacements();
    EXPECT_TRUE(claims.claimForExtraction(2));
    EXPECT_FALSE(claims.claimForReplacement(2));
    claims.endExtraction(2);

    ASSERT_TRUE(claims.claimForExtraction(1));
    // The end of a follow-up pass gives up only its own claims.
    claims.endReplacements();
    expectOCRWaitsFor(claims, [&] { claims.endExtraction(1); });
}

// Extractions of one document overlap (the activation's reading of the texts not read before, "Text neu
// extrahieren", the rebuild): the document stays claimed until the last of them has ended, so that the
// OCR does not begin while one still reads the file as it was before.
TEST(DocumentClaimsTest, AnExtractionClaimHoldsUntilItsLastHolderEnds) {
    DocumentClaims claims;
    ASSERT_TRUE(claims.claimForExtraction(1));
    ASSERT_TRUE(claims.claimForExtraction(1));
    claims.endExtraction(1);
    const bool replaceable = claims.claimForReplacement(1);
    claims.endReplacements();
    EXPECT_FALSE(replaceable);
    expectOCRWaitsFor(claims, [&] { claims.endExtraction(1); });
    // An end without a claim gives up nothing of another's.
    claims.endExtraction(1);
    EXPECT_TRUE(claims.claimForReplacement(1));
    claims.endReplacements();
}

// The writers of one stored file take turns, those of other files do not wait; a replacement made from
// the file before the user wrote into it is left out, as it would drop that write.
TEST(DocumentClaimsTest, WritersOfAStoredFileTakeTurnsAndKeepTheUsersWrites) {
    DocumentClaims claims;
    std::atomic<bool> replaced = false, otherReplaced = false;
    std::optional<DocumentClaims::Writing> user(std::in_place, claims, 1);
    std::thread ocr([&] { claims.replaceUnlessWritten(1, 0, [&] { replaced = true; }); });
    std::thread other([&] { claims.replaceUnlessWritten(2, 0, [&] { otherReplaced = true; }); });
    other.join();
    EXPECT_TRUE(otherReplaced);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(replaced);

    user->countUserWrite();
    user.reset();
    ocr.join();
    EXPECT_FALSE(replaced);
    EXPECT_EQ(claims.userWrites(1), 1);
    EXPECT_EQ(claims.userWrites(2), 0);
    // A replacement made from the written file goes through.
    claims.replaceUnlessWritten(1, 1, [&] { replaced = true; });
    EXPECT_TRUE(replaced);
    claims.forgetUserWrites();
    EXPECT_EQ(claims.userWrites(1), 0);
}

}  // namespace
}  // namespace tessora
