/*
 * One test that succeeds by itself, so compiling, linking and starting it is the whole check.
 */
#include <gtest/gtest.h>
TEST(ImportPlaceholder, Builds) { SUCCEED(); }
