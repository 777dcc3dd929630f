// Stem elements as the binding sets them, read back by a REXX program.
#include "rexx_fixture.h"
#include "stems.h"

#include <gtest/gtest.h>

#include <string>

using lariat_test::RunRexx;

namespace {

// Elements named one after another (counted up in place, across every carry), then by
// jumps back and forth, under a stem given in lower case.
TEST(StemElements, NamesElementsInTurnAndByJumps) {
  const std::string seen = RunRexx(
      "call probe; return s.1 s.9 s.10 s.99 s.100 s.1000 s.1001 s.5 s.6 s.7 s.99999 s.100000 s.0 symbol('s.1002')",
      [](GlobalData *gd) {
        StemElements stem("s.");
        for (long i = 1; i <= 1001; ++i) {
          const std::string value = "v" + std::to_string(i);
          ASSERT_TRUE(stem.Set(gd, i, value.data(), value.size()));
        }
        for (long i : {5L, 6L, 7L, 99999L, 100000L}) {
          const std::string value = "w" + std::to_string(i);
          ASSERT_TRUE(stem.Set(gd, i, value.data(), value.size()));
        }
        EXPECT_TRUE(stem.SetCount(gd, 1001));
        EXPECT_FALSE(stem.lost());
      });
  EXPECT_EQ(seen, "v1 v9 v10 v99 v100 v1000 v1001 w5 w6 w7 w99999 w100000 1001 LIT");
}

// A stem name too long to be kept in the object itself.
TEST(StemElements, LongStemNames) {
  const std::string stem = std::string(200, 'x') + ".";
  const std::string seen =
      RunRexx("call probe; return " + stem + "9 " + stem + "10 " + stem + "0", [&stem](GlobalData *gd) {
        StemElements elements(stem);
        EXPECT_TRUE(elements.Set(gd, 9, "nine", 4));
        EXPECT_TRUE(elements.Set(gd, 10, "ten", 3));
        EXPECT_TRUE(elements.SetCount(gd, 10));
      });
  EXPECT_EQ(seen, "nine ten 10");
}

}  // namespace
