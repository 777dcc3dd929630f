// Error variables, live-handle records and the version variables, in a running program.
#include "errors.h"
#include "handles.h"
#include "rexx_fixture.h"
#include "state.h"
#include "transfer.h"
#include "versioninfo.h"

#include <cstring>
#include <memory>
#include <set>
#include <string>

using lariat_test::RunRexx;

namespace {

// The prefix is copied into the record unchanged, so later raises set curlerror.interrm,
// curlerror.intcode and the rest, the names the REXX texts below read back.
void UseDefaultPrefix(GlobalData *gd) { std::strcpy(PackageData(gd)->error_prefix, "CURLERROR."); }

TEST(ErrorVariables, BothMessageFormsAndTheirLimits) {
  // Each raise writes under the prefix in force at that moment. The three prefixes therefore keep
  // three results apart, and the returned line can show the first and the last of them after the
  // probe has ended.
  std::string seen =
      RunRexx("call probe; return curlerror.interrm '|' curlerror.intcode '|' e2.intcode", [](GlobalData *gd) {
        UseDefaultPrefix(gd);
        // With this flag set the message takes its other form: "Lariat-05" in mixed case, with the
        // source file in brackets. With the flags at 0 it reads "LARIAT-03: ..." as in the next
        // test.
        gd->run_flags = RUNFLAG_INTERNAL;
        LARIAT_RAISE(gd, Error::InvalidHandle);
        gd->run_flags = 0;
        // One less than the buffer size leaves room for just the closing zero. Together with a
        // 5000-character name this raises an error with both the variable name and the message at
        // their longest.
        std::string long_prefix(LARIAT_ERROR_PREFIX_SIZE - 1, 'P');
        std::strcpy(PackageData(gd)->error_prefix, long_prefix.c_str());
        const std::string long_name(5000, 'n');
        LARIAT_RAISE_NAMED(gd, Error::InvalidOption, long_name);
        std::strcpy(PackageData(gd)->error_prefix, "E2.");
        // The macro's value is the error's own number, so a caller can return it directly. The
        // same -8 must arrive in e2.intcode.
        EXPECT_EQ(LARIAT_RAISE(gd, Error::InvalidStem), -8);
      });
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  // What follows the colon inside the bracket is left open.
  EXPECT_EQ(seen.rfind("Lariat-05: Invalid cURL handle [test_errors_handles.cpp:", 0), 0u) << seen;
  // The -5 shows that the two later raises, made under other prefixes, did not overwrite the first
  // one's variables.
  EXPECT_NE(seen.find("] | -5 | -8"), std::string::npos) << seen;
}

TEST(ErrorVariables, NamedMessagesAreCutToTheBuffer) {
  std::string seen =
      RunRexx("call probe; return length(curlerror.interrm) left(curlerror.interrm, 28)", [](GlobalData *gd) {
        UseDefaultPrefix(gd);
        // The name alone must be longer than the message buffer, or the length checked below would
        // not be the buffer's limit.
        const std::string long_name(5000, 'n');
        LARIAT_RAISE_NAMED(gd, Error::InvalidOption, long_name);
      });
  // The length is one less than the buffer because the closing zero takes the last place. The
  // fixed text "LARIAT-03: Invalid Option: " has 27 characters, so left(..., 28) adds just the
  // first n of the name.
  EXPECT_EQ(seen, std::to_string(LARIAT_ERROR_MESSAGE_SIZE - 1) + " LARIAT-03: Invalid Option: n");
}

TEST(ErrorVariables, CurlPairUsesNamesThenLibcurlTexts) {
  EXPECT_STREQ(CurlErrorName(0), "OK");
  // The blank at the end of this name and the next belongs to the text as REXX programs see it;
  // trimming it changes the published value.
  EXPECT_STREQ(CurlErrorName(47), "TOO_MANY_REDIRECTS ");
  EXPECT_STREQ(CurlErrorName(49), "TELNET_OPTION_SYNTAX ");
  EXPECT_STREQ(CurlErrorName(92), "HTTP2_STREAM");
  // Name 92 is the last of the package's own. Numbers beyond it, and negative ones, must go to
  // libcurl's text instead of indexing outside the names.
  EXPECT_STREQ(CurlErrorName(93), curl_easy_strerror(static_cast<CURLcode>(93)));
  EXPECT_STREQ(CurlErrorName(-1), curl_easy_strerror(static_cast<CURLcode>(-1)));

  std::string seen =
      RunRexx("call probe; return curlerror.interrm '|' curlerror.curlerrm '|' curlerror.curlcode", [](GlobalData *gd) {
        UseDefaultPrefix(gd);
        LARIAT_CURL_ERROR(gd, CURLE_UNKNOWN_OPTION);
        // A libcurl failure sets both numbers: libcurl's own 48 here and the package's -1, which
        // is the 01 in the message prefix.
        EXPECT_EQ(PackageData(gd)->curl_error, 48);
        EXPECT_EQ(PackageData(gd)->internal_error, -1);
      });
  EXPECT_EQ(seen, "LARIAT-01: Error from cURL | UNKNOWN_OPTION | 48");
}

TEST(LiveHandles, PartsAndNestedStructuresEndWithTheirStructure) {
  RunRexx("call probe", [](GlobalData *gd) {
    HandleRegistry &handles = Handles(gd);
    // Structures are held by shared pointer: from Add on, the registry and this test each hold a
    // reference. Parts record only the number of their structure, so they keep nothing alive.
    auto outer = std::make_shared<MimeStructure>(curl_mime_init(nullptr));
    auto nested = std::make_shared<MimeStructure>(curl_mime_init(nullptr));
    const HandleNumber outer_number = handles.Add(outer);
    const HandleNumber nested_number = handles.Add(nested);
    const HandleNumber part = handles.Add(MimePart{curl_mime_addpart(outer->mime), outer_number});
    const HandleNumber nested_part = handles.Add(MimePart{curl_mime_addpart(nested->mime), nested_number});
    const HandleNumber transfer = handles.Add(Transfer::Create(gd));
    // A structure given to a part belongs to it: libcurl frees it with the part.
    ASSERT_EQ(curl_mime_subparts(handles.FindPart(part)->part, nested->mime), CURLE_OK);
    // The link is recorded in both directions, part to structure and structure to part. This ties
    // nested and nested_part to outer in the registry's records, beside libcurl's own tree.
    nested->nested_in = part;
    handles.FindPart(part)->subparts = nested_number;
    EXPECT_EQ(handles.FindTransfer(outer_number), nullptr) << "a number is live only as its own kind";
    std::set<HandleNumber> numbers = {outer_number, nested_number, part, nested_part, transfer};
    EXPECT_EQ(numbers.size(), 5u) << "every handle has a number of its own";
    // Dropping the test's reference first leaves the registry's as the only one here, so
    // forgetting outer really ends nested. The reference to outer stays, so that its count can be
    // read afterwards.
    nested.reset();
    handles.ForgetStructure(outer_number);
    // One failed lookup is not enough: the expression is false only when all four numbers, at both
    // levels, have gone.
    EXPECT_FALSE(handles.FindStructure(outer_number) || handles.FindStructure(nested_number) ||
                 handles.FindPart(part) || handles.FindPart(nested_part));
    EXPECT_EQ(outer.use_count(), 1) << "the program's last reference is this test's";
    // The transfer was never tied to the structure, so forgetting the structure must leave it
    // findable until it is removed by its own number.
    EXPECT_NE(handles.FindTransfer(transfer), nullptr);
    handles.RemoveTransfer(transfer);
    EXPECT_EQ(handles.FindTransfer(transfer), nullptr);
  });
}

TEST(VersionVariables, PublishedFromTheRecordInOrder) {
  static const char *const protocols[] = {"dict", "file", "http", nullptr};
  // Being static, the record starts zeroed, so fields not set below are null or 0, and it outlives
  // the calls that remember its address.
  static curl_version_info_data fake{};
  fake.version = "7.75.0";
  // The number is published in decimal: 0x074b00 is 7 * 65536 + 75 * 256 = 458752 + 19200 =
  // 477952.
  fake.version_num = 0x074b00;
  fake.ssl_version = nullptr;
  // The SSL bit is left out on purpose, so the three SUPPORTS values read 0 1 1 and show both
  // outcomes.
  fake.features = CURL_VERSION_IPV6 | CURL_VERSION_NTLM_WB;
  fake.protocols = protocols;
  std::string seen = RunRexx(
      "call probe; return !L.VERSION !L.VERSION_NUM '['!L.SSL_VERSION']' !L.SUPPORTS_SSL !L.SUPPORTS_IPV6 "
      "!L.SUPPORTS_NTLM_WB !L.PROTOCOLS.0 !L.PROTOCOLS.1 '['!L.PROTOCOLS']'",
      [](GlobalData *gd) {
        // The remembered record is not part of gd, so it is saved here and put back before the
        // probe ends; later tests would otherwise see the fake one.
        const curl_version_info_data *saved = LariatVersionInfo();
        LariatRememberVersionInfo(&fake);
        RxSetConstantPrefix(gd, "!L.");
        LariatSetVersionInfoConstants(gd);
        LariatRememberVersionInfo(saved);
      });
  // A null ssl_version arrives as an empty string, hence "[]". PROTOCOLS.0 holds the count 3, and
  // the joined list has a blank after each name, the last one included.
  EXPECT_EQ(seen, "7.75.0 477952 [] 0 1 1 3 dict [dict file http ]");
}

TEST(VersionVariables, NothingWithoutARecord) {
  std::string seen = RunRexx("call probe; return symbol('!N.VERSION')", [](GlobalData *gd) {
    const curl_version_info_data *saved = LariatVersionInfo();
    LariatRememberVersionInfo(nullptr);
    RxSetConstantPrefix(gd, "!N.");
    LariatSetVersionInfoConstants(gd);
    LariatRememberVersionInfo(saved);
  });
  // SYMBOL answers LIT for a valid name that has no value, so without a record no variable is set,
  // not even an empty one.
  EXPECT_EQ(seen, "LIT");
}

}  // namespace
