// The package's constants and its initialisation exit, in a running program.
#include "lariat.h"
#include "rexx_fixture.h"
#include "state.h"

#include <cstring>
#include <string>

using lariat_test::RunRexx;

namespace {

TEST(PackageConstants, PublishedAndMovedWithThePrefix) {
  std::string seen =
      RunRexx("call probe; return symbol('!LARIAT.!PATHSEP') x.pathsep x.khstat_defer x.dirsep length(x.dirsep)",
              [](GlobalData *gd) {
                RxSetConstantPrefix(gd, "!LARIAT.!");
                SetPackageConstants(gd, 0);
                RxSetConstantPrefix(gd, "X.");
                EXPECT_EQ(SetPackageConstants(gd, 1), 0);
              });
  EXPECT_EQ(seen, "LIT : 3 / 1");
}

TEST(PackageConstants, InitialisationExitResetsTheBindingState) {
  RunRexx("call probe", [](GlobalData *gd) {
    CurlPackageData *data = PackageData(gd);
    std::strcpy(data->error_prefix, "MINE.");
    RxSetConstantPrefix(gd, "!LARIAT.!");
    EXPECT_EQ(LariatInitHandler(0, 0, nullptr), RXEXIT_HANDLED);
    EXPECT_STREQ(data->error_prefix, "CURLERROR.");
    EXPECT_EQ(data->infile_size_limit, 2147483647);
  });
}

}  // namespace
