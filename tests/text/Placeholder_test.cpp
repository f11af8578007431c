#include <gtest/gtest.h>
TEST(TextPlaceholder, Builds) { SUCCEED(); }
