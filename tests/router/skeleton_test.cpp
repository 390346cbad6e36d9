/*
 * Checks the string table with a known number and an unknown one, which gives an empty string.
 */
#include <gtest/gtest.h>

#include "res/strings.h"

TEST(StringTable, KnownAndUnknownNumbers) {
  EXPECT_EQ(korvo::LoadString(127), "Korvo WiMAX Tool");
  EXPECT_TRUE(korvo::LoadString(99999).empty());
}
