/*
 * Registers one test that passes whenever the test program links and runs.
 */
#include <gtest/gtest.h>
TEST(OcrPlaceholder, Builds) { SUCCEED(); }
