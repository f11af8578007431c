#include "model/DocumentClaims.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace tessora {
namespace {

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

}  // namespace
}  // namespace tessora
