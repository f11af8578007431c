/*
 * Holds one test that passes once the test program runs.
 */
#include <gtest/gtest.h>
TEST(PlatformPlaceholder, Builds) { SUCCEED(); }
