// The option tables against the installed libcurl, name lookup, and SetOneOption's
// outcomes and the life of the values it hands to libcurl.
#include "curl_options.h"
#include "fixture.h"
#include "info_table.h"
#include "options.h"
#include "setopt.h"
#include "state.h"
#include "transfer.h"
#include "unsetopt.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using lariat_test::Arg;

namespace {

// The libcurl types each kind may hand over. A kind that stands for a file or stem hands
// libcurl a callback's data pointer or an object, as libcurl describes the option.
std::vector<curl_easytype> ExpectedTypes(const OptionEntry &row) {
  // What a row says it passes comes before its kind; only ByKind goes on to the second switch. A
  // row with a KeptPointer, for example, is expected to be an object whatever its kind.
  switch (row.passes) {
    case LibcurlValue::EnableFlag: return {CURLOT_LONG};
    case LibcurlValue::MimeHandle:
    case LibcurlValue::KeptPointer: return {CURLOT_OBJECT};
    case LibcurlValue::ByKind: break;
  }
  switch (row.kind) {
    case LARIATOPT_STRING:
    case LARIATOPT_INFILENAME:
    case LARIATOPT_TLSAUTH: return {CURLOT_STRING};
    case LARIATOPT_LARGE: return {CURLOT_OFF_T};
    case LARIATOPT_LIST: return {CURLOT_SLIST};
    case LARIATOPT_OUTFILE:
    case LARIATOPT_INFILE:
    case LARIATOPT_OUTSTEM:
    case LARIATOPT_HEADERSTEM:
    case LARIATOPT_INSTEM: return {CURLOT_CBPTR};
    case LARIATOPT_POST_DATA:
    case LARIATOPT_POST_FIELDS:
    case LARIATOPT_HTTPPOST_FORM:
    case LARIATOPT_ERRFILE: return {CURLOT_OBJECT};
    // Kinds not named above hand over a number, which libcurl lists either as a plain long or as a
    // set of named values.
    default: return {CURLOT_LONG, CURLOT_VALUES};
  }
}

class OptionTable : public lariat_test::RecordTest {};

// Compares names exactly, case included, where FindOption also takes abbreviations. A replacement
// that is misspelt or shortened in the table is therefore not found here.
const OptionEntry *RowNamed(std::string_view name) {
  for (const OptionEntry &row : kOptionTable)
    if (!row.name.empty() && row.name == name) return &row;
  return nullptr;
}

TEST_F(OptionTable, EveryRowIsAnOptionOfTheInstalledLibcurlWithAFittingType) {
  for (const OptionEntry &row : kOptionTable) {
    // The row with an empty name closes the table.
    if (row.name.empty()) break;
    SCOPED_TRACE(std::string(row.name));
    // A LARIATOPT_LARGE row does not hold the option that takes a curl_off_t; LargeOption gives
    // that one, and its type is the one to check.
    const CURLoption option = row.kind == LARIATOPT_LARGE ? LargeOption(row.option) : row.option;
    const curl_easyoption *known = curl_easy_option_by_id(option);
    ASSERT_NE(known, nullptr) << "libcurl does not know option " << option;
    const std::vector<curl_easytype> expected = ExpectedTypes(row);
    EXPECT_NE(std::find(expected.begin(), expected.end(), known->type), expected.end())
        << known->name << " has libcurl type " << known->type;
  }
}

TEST_F(OptionTable, DeprecatedRowsWorkExactlyLikeTheirReplacements) {
  int deprecated = 0;
  for (const OptionEntry &row : kOptionTable) {
    if (row.name.empty() || row.replacement.empty()) continue;
    SCOPED_TRACE(std::string(row.name));
    ++deprecated;
    const OptionEntry *replacement = RowNamed(row.replacement);
    ASSERT_NE(replacement, nullptr);
    // Following a replacement once is enough, since none leads to another deprecated row.
    EXPECT_TRUE(replacement->replacement.empty()) << "a replacement is itself current";
    EXPECT_EQ(replacement->option, row.option);
    EXPECT_EQ(replacement->kind, row.kind);
    EXPECT_EQ(replacement->secrecy, row.secrecy);
  }
  // The exact count also shows that the loop met such rows at all. It must change when a
  // deprecated row is added or taken out.
  EXPECT_EQ(deprecated, 8);
}

// The drift check: the tables against the libcurl the package runs with. Its counts show
// the package's reach.
TEST_F(OptionTable, EveryOptionOfLibcurlIsReachableByItsName) {
  size_t described = 0, through_libcurl = 0, unsettable = 0;
  // Adds 1 for each named row and 0 for the closing one.
  for (const OptionEntry &row : kOptionTable) described += !row.name.empty();
  for (const curl_easyoption *option = curl_easy_option_next(nullptr); option; option = curl_easy_option_next(option)) {
    SCOPED_TRACE(option->name);
    // The name is tried as a C program writes it, with CURLOPT_ in front; the list of refused
    // options below tries it without.
    const std::optional<OptionEntry> row =
        ResolveOption(gd, std::string("CURLOPT_") + option->name, AliasWarning::Quiet);
    ASSERT_TRUE(row) << "libcurl's name reaches no option";
    const bool settable_type = option->type == CURLOT_LONG || option->type == CURLOT_VALUES ||
                               option->type == CURLOT_OFF_T || option->type == CURLOT_STRING ||
                               option->type == CURLOT_SLIST || option->type == CURLOT_BLOB;
    // The rule runs one way only. An option of another type may still be settable: POSTFIELDS is
    // an object to libcurl but has a kind of its own here.
    if (settable_type) {
      EXPECT_NE(row->kind, LARIATOPT_CURL_UNSETTABLE);
    }
    if (row->kind == LARIATOPT_CURL_UNSETTABLE)
      ++unsettable;
    else
      ++through_libcurl;
  }
  std::printf("options: %zu described, %zu reachable through libcurl's names, %zu that no REXX value can set\n",
              described, through_libcurl, unsettable);
}

// What a newer libcurl may bring that no REXX value can be, or that describes memory the
// package holds: each is a decision of the package's, so each is named here.
TEST_F(OptionTable, OptionsOfMemoryArePassedOnlyAsDecided) {
  // The names must stand in the order in which libcurl lists its options, because the two lists
  // are compared element by element.
  constexpr std::string_view kRefused[] = {
      "CHUNK_BGN_FUNCTION",
      "CHUNK_DATA",
      "CHUNK_END_FUNCTION",
      "CLOSESOCKETDATA",
      "CLOSESOCKETFUNCTION",
      "CONV_FROM_NETWORK_FUNCTION",
      "CONV_FROM_UTF8_FUNCTION",
      "CONV_TO_NETWORK_FUNCTION",
      "CURLU",
      "DEBUGDATA",
      "ERRORBUFFER",
      "FNMATCH_DATA",
      "FNMATCH_FUNCTION",
      "HSTSREADDATA",
      "HSTSREADFUNCTION",
      "HSTSWRITEDATA",
      "HSTSWRITEFUNCTION",
      "INTERLEAVEDATA",
      "INTERLEAVEFUNCTION",
      "IOCTLDATA",
      "IOCTLFUNCTION",
      "OPENSOCKETDATA",
      "OPENSOCKETFUNCTION",
      "PREREQDATA",
      "PREREQFUNCTION",
      "PROGRESSDATA",
      "PROGRESSFUNCTION",
      "RESOLVER_START_DATA",
      "RESOLVER_START_FUNCTION",
      "SEEKDATA",
      "SEEKFUNCTION",
      "SHARE",
      "SOCKOPTDATA",
      "SOCKOPTFUNCTION",
      "SSH_HOSTKEYDATA",
      "SSH_HOSTKEYFUNCTION",
      "SSH_KEYDATA",
      "SSH_KEYFUNCTION",
      "SSL_CTX_DATA",
      "SSL_CTX_FUNCTION",
      "STREAM_DEPENDS",
      "STREAM_DEPENDS_E",
      "TRAILERDATA",
      "TRAILERFUNCTION",
      "XFERINFODATA",
  };
  // Collects what is refused now. An option missing from either list fails the test, so a new
  // libcurl option of this sort needs a decision before the test passes again.
  std::vector<std::string_view> refused;
  for (const curl_easyoption *option = curl_easy_option_next(nullptr); option; option = curl_easy_option_next(option))
    if (ResolveOption(gd, option->name, AliasWarning::Quiet)->kind == LARIATOPT_CURL_UNSETTABLE)
      refused.push_back(option->name);
  EXPECT_EQ(refused, std::vector<std::string_view>(std::begin(kRefused), std::end(kRefused)));
  // The body's pointer and size are the package's: set with their own kinds.
  EXPECT_EQ(ResolveOption(gd, "COPYPOSTFIELDS", AliasWarning::Quiet)->kind, LARIATOPT_CURL_BODY);
  // The long and the curl_off_t form of the size share one kind, so neither reaches libcurl as an
  // ordinary number.
  EXPECT_EQ(ResolveOption(gd, "POSTFIELDSIZE", AliasWarning::Quiet)->kind, LARIATOPT_CURL_BODY_SIZE);
  EXPECT_EQ(ResolveOption(gd, "POSTFIELDSIZE_LARGE", AliasWarning::Quiet)->kind, LARIATOPT_CURL_BODY_SIZE);
  EXPECT_EQ(ResolveOption(gd, "POSTFIELDS", AliasWarning::Quiet)->kind, LARIATOPT_POST_FIELDS);
}

// Whether this libcurl takes a plain value for the option: one built without the
// option's feature refuses every value.
bool TakesAValue(const curl_easyoption &option) {
  // The trial uses a handle of its own, so the value 1 never reaches the transfer under test.
  CURL *handle = curl_easy_init();
  CURLcode code = CURLE_OK;
  // Only numbers and strings are tried. For the other types the code stays CURLE_OK, so those
  // options are never skipped by the caller.
  switch (option.type) {
    case CURLOT_LONG:
    case CURLOT_VALUES: code = curl_easy_setopt(handle, option.id, 1L); break;
    case CURLOT_STRING: code = curl_easy_setopt(handle, option.id, "1"); break;
    default: break;
  }
  curl_easy_cleanup(handle);
  return code == CURLE_OK;
}

// Every option libcurl knows goes back to a default libcurl accepts, except those no
// REXX value sets; every default named is one of a number option.
TEST_F(OptionTable, EveryOptionUnsetsToADefaultLibcurlTakes) {
  // Checked first, so that a default entered for a string or pointer option is caught here and not
  // through a puzzling result in the loop below.
  for (const NumberDefault &row : kNumberDefaults) {
    const curl_easyoption *option = curl_easy_option_by_id(row.option);
    ASSERT_NE(option, nullptr);
    EXPECT_TRUE(option->type == CURLOT_LONG || option->type == CURLOT_VALUES || option->type == CURLOT_OFF_T)
        << option->name;
  }
  // One transfer serves for the whole loop, so each option is unset on a handle whose earlier
  // options have already been unset.
  std::unique_ptr<Transfer> transfer = Transfer::Create(gd);
  for (const curl_easyoption *option = curl_easy_option_next(nullptr); option; option = curl_easy_option_next(option)) {
    SCOPED_TRACE(option->name);
    const std::string name = std::string("CURLOPT_") + option->name;
    // Of the objects, only a share handle has a REXX value, and the null share is its default.
    const bool unsettable =
        ResolveOption(gd, name, AliasWarning::Quiet)->kind == LARIATOPT_CURL_UNSETTABLE && option->id != CURLOPT_SHARE;
    if (!TakesAValue(*option)) continue;
    // None of these options was set before, so unsetting has to work on an untouched option too. A
    // refusal is right only for those no REXX value can set.
    EXPECT_EQ(UnsetOneOption(gd, *transfer, Arg(name)), unsettable ? Outcome::Refused : Outcome::Set);
  }
}

TEST_F(OptionTable, EveryInformationRowAnswers) {
  CURL *handle = curl_easy_init();
  for (const InfoEntry &row : kInfoTable) {
    SCOPED_TRACE(std::string(row.name));
    // curl_easy_getinfo writes a type that depends on the option, and the union gives one address
    // that fits each of them. The row's kind then tells which member may be read.
    union {
      long number;
      double real;
      curl_off_t large;
      char *text;
      curl_slist *list;
      curl_certinfo *certificates;
    } answer{};
    // The handle has made no transfer, so a row must be answerable before anything has been
    // fetched.
    const CURLcode code = curl_easy_getinfo(handle, row.info, &answer);
    EXPECT_EQ(code, CURLE_OK);
    // Lists are handed over to the caller and must be freed, and a null list is accepted.
    // Certificate data and texts stay libcurl's and must not be freed.
    if (row.kind == INFO_LIST && code == CURLE_OK) curl_slist_free_all(answer.list);
  }
  curl_easy_cleanup(handle);
}

TEST_F(OptionTable, EveryNamedValueIsOneTheRunningLibcurlTakes) {
  CURL *handle = curl_easy_init();
  size_t values = 0;
  for (const OptionValueEntry &value : kOptionValueTable) {
    if (value.name.empty()) break;
    SCOPED_TRACE(std::string(value.name));
    // A value is tried on each current option of its kind, since options that share a kind share
    // its names. Deprecated rows are passed over because their replacements cover them.
    for (const OptionEntry &row : kOptionTable) {
      if (row.name.empty() || row.kind != value.kind || !row.replacement.empty()) continue;
      // The TLS authentication type is a string to libcurl, so the name itself is passed and needs
      // a closing zero; value 0 becomes a null pointer. The rest must be cast to long, because a
      // variadic call does not widen an int32_t.
      CURLcode code = row.kind == LARIATOPT_TLSAUTH
                          ? curl_easy_setopt(handle, row.option, value.value ? value.name.data() : nullptr)
                          : curl_easy_setopt(handle, row.option, static_cast<long>(value.value));
      // What this libcurl was built without, it refuses as such.
      if (code == CURLE_NOT_BUILT_IN || code == CURLE_UNSUPPORTED_PROTOCOL) code = CURLE_OK;
      EXPECT_EQ(code, CURLE_OK) << row.name;
    }
    ++values;
  }
  std::printf("named values: %zu\n", values);
  curl_easy_cleanup(handle);
}

class Lookup : public lariat_test::RecordTest {};

TEST_F(OptionTable, EveryNamedValueBelongsToAnOptionAndItsReplacementMeansTheSame) {
  for (const OptionValueEntry &value : kOptionValueTable) {
    if (value.name.empty()) break;
    SCOPED_TRACE(std::string(value.name));
    // A value whose kind no option uses could never be looked up.
    EXPECT_TRUE(std::any_of(std::begin(kOptionTable), std::end(kOptionTable),
                            [&](const OptionEntry &row) { return !row.name.empty() && row.kind == value.kind; }));
    if (value.replacement.empty()) continue;
    // The lookup also accepts abbreviations, so finding a row proves little; the name comparison
    // below makes sure the replacement is spelt in full.
    const OptionValueEntry *replacement = FindOptionValue(gd, value.kind, value.replacement);
    ASSERT_NE(replacement, nullptr);
    EXPECT_EQ(replacement->name, value.replacement);
    EXPECT_EQ(replacement->value, value.value);
  }
}

TEST_F(Lookup, OptionNamesInFullOrAbbreviated) {
  // An abbreviation goes to one particular row even when several fit: "USER" gives USERAGENT, and
  // USERPWD has to be written out. The empty text fits everything and gives ACCEPTENCODING. In the
  // last case the length is 5, so the comparison must go past the zero byte and fail on what
  // follows.
  const struct {
    std::string_view given;
    std::string_view found;  // empty: no row
  } cases[] = {
      {"url", "URL"},
      {"USER", "USERAGENT"},
      {"userpwd", "USERPWD"},
      {"PO", "POST301"},
      {"", "ACCEPTENCODING"},
      {"COOKIE", "COOKIE"},
      {"HTTPPOSTF", "HTTPPOSTFIELDS"},
      {"URLX", ""},
      {"XOAUTH2BEARERS", ""},
      {std::string_view("URL\0X", 5), ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.given));
    const OptionEntry *row = FindOption(gd, c.given);
    EXPECT_EQ(row ? row->name : std::string_view(), c.found);
  }
}

TEST_F(Lookup, NamedValuesWithinTheirKind) {
  // An exact name wins over a longer one: "CREATE_DIR" finds itself, while "CREATE_DI" finds
  // CREATE_DIR_NONE. The kind separates equal names, so ANY is -17 for AUTH and -1 for SSHAUTH.
  // One RTSP name ends in a blank: "OPTIONS" fits as its abbreviation, but two blanks are too
  // many.
  const struct {
    OptionKind kind;
    std::string_view given;
    std::string_view found;  // empty: no row
    int32_t value;
  } cases[] = {
      {LARIATOPT_FTP_CREATE_DIR, "CREATE_DIR", "CREATE_DIR", CURLFTP_CREATE_DIR},
      {LARIATOPT_FTP_CREATE_DIR, "create_dir", "CREATE_DIR", CURLFTP_CREATE_DIR},
      {LARIATOPT_FTP_CREATE_DIR, "CREATE_DI", "CREATE_DIR_NONE", CURLFTP_CREATE_DIR_NONE},
      {LARIATOPT_FTP_CREATE_DIR, "CREATE_DIR_R", "CREATE_DIR_RETRY", CURLFTP_CREATE_DIR_RETRY},
      {LARIATOPT_AUTH, "DIG", "DIGEST", CURLAUTH_DIGEST},
      {LARIATOPT_AUTH, "", "BASIC", CURLAUTH_BASIC},
      {LARIATOPT_AUTH, "ANY", "ANY", -17},
      {LARIATOPT_SSHAUTH, "ANY", "ANY", -1},
      {LARIATOPT_PROTOCOLS, "HTTP", "HTTP", CURLPROTO_HTTP},
      {LARIATOPT_PROXYTYPE, "HTTP", "HTTP", CURLPROXY_HTTP},
      {LARIATOPT_RTSPREQUEST, "OPTIONS", "OPTIONS ", CURL_RTSPREQ_OPTIONS},
      {LARIATOPT_RTSPREQUEST, "OPTIONS ", "OPTIONS ", CURL_RTSPREQ_OPTIONS},
      {LARIATOPT_RTSPREQUEST, "OPTIONS  ", "", 0},
      {LARIATOPT_TLSAUTH, "srp", "SRP", CURL_TLSAUTH_SRP},
      {LARIATOPT_AUTH, "BOGUS", "", 0},
      {LARIATOPT_AUTH, "TRY", "", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.given) + " of kind " + std::to_string(c.kind));
    const OptionValueEntry *row = FindOptionValue(gd, c.kind, c.given);
    EXPECT_EQ(row ? row->name : std::string_view(), c.found);
    if (row) {
      EXPECT_EQ(row->value, c.value);
    }
  }
}

// The index by initial must find what a walk through the whole table finds: for every
// prefix of every name, in either case, also where an exact row follows a longer one.
template <typename Row, size_t N, typename Fits>
void ExpectIndexAgreesWithTable(GlobalData *gd, const Row (&rows)[N], const InitialIndex<N> &index, Fits fits) {
  for (const Row &row : rows) {
    // Runs one step past the full name. For URL the texts are the empty one, U, UR, URL and, with
    // the S added, URLS, which may fit no row or a longer one.
    for (size_t length = 0; length <= row.name.size() + 1; ++length) {
      std::string given(row.name.substr(0, length));
      if (length > row.name.size()) given += 'S';
      for (bool lower : {false, true}) {
        if (lower) std::transform(given.begin(), given.end(), given.begin(), ::tolower);
        SCOPED_TRACE(given);
        // Compares the addresses of the rows found, not their names, so another row of the same
        // name would count as a difference. Two null answers agree.
        EXPECT_EQ(FindNamedRow(gd, rows, index, given, fits), FindNamedRow(gd, rows, given, fits));
      }
    }
  }
}

TEST_F(Lookup, TheIndexByInitialFindsWhatTheWholeTableDoes) {
  // Options and information rows need no filter; named values are looked up within one kind, so
  // the index must agree after rows of other kinds are skipped.
  ExpectIndexAgreesWithTable(gd, kOptionTable, kOptionIndex, [](const OptionEntry &) { return true; });
  ExpectIndexAgreesWithTable(gd, kInfoTable, IndexByInitial(kInfoTable), [](const InfoEntry &) { return true; });
  for (OptionKind kind : {LARIATOPT_AUTH, LARIATOPT_FTP_CREATE_DIR, LARIATOPT_RTSPREQUEST, LARIATOPT_HTTPVERSION})
    ExpectIndexAgreesWithTable(gd, kOptionValueTable, kOptionValueIndex,
                               [kind](const OptionValueEntry &row) { return row.kind == kind; });
  // The last entry is the end of the final initial's range and so the number of rows indexed. One
  // is taken off the table's size for the closing row.
  EXPECT_EQ(kOptionIndex.start[256], std::size(kOptionTable) - 1) << "every named row in the index";
}

// A transfer and the record's error state, fresh for each test.
class SetOne : public lariat_test::RecordTest {
 protected:
  // The base class goes first because the transfer is created from its gd. TearDown goes the other
  // way and ends the transfer while the record still exists.
  void SetUp() override {
    RecordTest::SetUp();
    transfer = Transfer::Create(gd);
    ASSERT_NE(transfer, nullptr);
  }
  void TearDown() override {
    transfer.reset();
    // The numbers are cleared so that an error raised on purpose in one test is not found by the
    // next.
    PackageData(gd)->internal_error = 0;
    PackageData(gd)->curl_error = 0;
    RecordTest::TearDown();
  }

  // Lays the arguments out as a REXX call would: an empty handle, the option, then the values.
  // There must be at least one value, since argv[2] is read without a check; the fourth argument
  // is null unless a second value was given.
  Outcome Set(std::string_view option, std::initializer_list<std::string_view> values, Transfer *on = nullptr) {
    std::vector<RXSTRING> argv = {Arg(""), Arg(option)};
    // All values are added before any address is taken, because a growing vector moves its
    // elements.
    for (std::string_view value : values) argv.push_back(Arg(value));
    return SetOneOption(gd, on ? *on : *transfer, argv[1], argv[2], argv.size() > 3 ? &argv[3] : nullptr,
                        static_cast<ULONG>(argv.size()), argv.data());
  }

  std::unique_ptr<Transfer> transfer;
};

TEST_F(SetOne, OutcomesAndErrorState) {
  constexpr Outcome kSet = Outcome::Set, kRefused = Outcome::Refused;
  // "12abc" is not a number and stops at -2 before libcurl is asked. "-5" is one, so libcurl
  // refuses it and both numbers are set. 5000000000 does not fit 32 bits and has to go through the
  // large option, while "5e9" is refused because an exponent is not accepted. One unknown name
  // among several, as in BASIC and BOGUS, refuses the whole call.
  const struct {
    std::string_view option;
    std::initializer_list<std::string_view> values;
    Outcome outcome;
    int internal_error;
    int curl_error;
  } cases[] = {
      {"URLX", {"x"}, Outcome::UnknownName, -3, 0},
      {"TIMEOUT", {"30"}, kSet, 0, 0},
      {"TIMEOUT", {"12abc"}, kRefused, -2, 0},
      {"TIMEOUT", {"-5"}, kRefused, -1, CURLE_BAD_FUNCTION_ARGUMENT},
      {"VERBOSE", {""}, kSet, 0, 0},
      {"VERBOSE", {"maybe"}, kRefused, -7, 0},
      {"MAXFILESIZE", {"5000000000"}, kSet, 0, 0},
      {"MAXFILESIZE", {"5e9"}, kRefused, -2, 0},
      {"HTTPAUTH", {"BASIC", "DIGEST"}, kSet, 0, 0},
      {"HTTPAUTH", {"BASIC", "BOGUS"}, kRefused, -3, 0},
      {"PROXYTYPE", {""}, kSet, 0, 0},
      {"GSSAPIDELEGATION", {"POLICY_FLAG", "FLAG"}, kSet, 0, 0},
      {"TLSAUTHTYPE", {"SRP"}, kSet, 0, 0},
      {"TLSAUTHTYPE", {"NONE"}, kSet, 0, 0},
      {"MIMEPOST", {""}, kSet, 0, 0},
      {"MIMEPOST", {"12345"}, kRefused, -5, 0},
      {"SSLENGINEDEFAULT", {"x"}, kSet, 0, 0},
      {"HTTPPOSTFORM", {""}, kRefused, -15, 0},
  };
  for (const auto &c : cases) {
    // Reads the first value for the trace text, so a case needs at least one, even if it is empty.
    SCOPED_TRACE(std::string(c.option) + " " + std::string(*c.values.begin()));
    // Cleared for each case, so that the numbers checked below come from this call and not from an
    // earlier refusal.
    PackageData(gd)->internal_error = 0;
    PackageData(gd)->curl_error = 0;
    EXPECT_EQ(Set(c.option, c.values), c.outcome);
    EXPECT_EQ(PackageData(gd)->internal_error, c.internal_error);
    EXPECT_EQ(PackageData(gd)->curl_error, c.curl_error);
  }
}

// libcurl keeps PRIVATE's pointer rather than a copy: each transfer keeps its own text.
TEST_F(SetOne, PrivateTextsBelongToTheirTransfers) {
  // The second transfer is set later and destroyed before the first is read. Had both texts shared
  // one place, the first would now show "second" or freed memory.
  std::unique_ptr<Transfer> other = Transfer::Create(gd);
  ASSERT_EQ(Set("PRIVATE", {"first"}), Outcome::Set);
  ASSERT_EQ(Set("PRIVATE", {"second"}, other.get()), Outcome::Set);
  other.reset();
  char *seen = nullptr;
  // libcurl hands back the very pointer it was given, so the text read here is the transfer's own
  // copy and must still be alive.
  ASSERT_EQ(curl_easy_getinfo(transfer->easy(), CURLINFO_PRIVATE, &seen), CURLE_OK);
  EXPECT_STREQ(seen, "first");
}

}  // namespace
