// The per-thread record, its tracked allocator, settings, package start and termination,
// and the publication of package constants.
#include "rexx_fixture.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

using lariat_test::RunRexx;
using lariat_test::TestPackage;

namespace {

// Binary mode keeps "\r\n" as written, which the trace comparisons depend on.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string TempPath(const char *name) { return std::string(::testing::TempDir()) + name; }

TEST(GlobalDataRecord, OnePerThreadCreatedOnFirstUse) {
  GlobalData *main_record = CreateGlobalData(TestPackage());
  ASSERT_NE(main_record, nullptr);
  // Asking again on the same thread gives back the same record, so callers may call this without
  // first checking whether one exists.
  EXPECT_EQ(CreateGlobalData(TestPackage()), main_record);
  EXPECT_EQ(GetGlobalData(), main_record);
  EXPECT_NE(main_record->package_data, nullptr);
  EXPECT_EQ(main_record->package, TestPackage());

  // A new thread starts without a record even though the main thread has one. The main record is
  // passed in by pointer only to be compared.
  std::thread([main_record] {
    EXPECT_EQ(GetGlobalData(), nullptr);
    GlobalData *own = CreateGlobalData(TestPackage());
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, main_record);
    EXPECT_NE(own->package_data, main_record->package_data);
    // Both blocks are left unreleased, so the record is given up with blocks still on its list.
    // The first release answers 1, and the second, with no record left, answers 0.
    own->allocate(own, 10);
    own->allocate(own, 20);
    EXPECT_EQ(ReleaseGlobalData(), 1);
    EXPECT_EQ(GetGlobalData(), nullptr);
    EXPECT_EQ(ReleaseGlobalData(), 0);
  }).join();
}

TEST(GlobalDataRecord, TrackedReleaseIgnoresForeignPointers) {
  std::thread([] {
    GlobalData *gd = CreateGlobalData(TestPackage());
    // The head of the list straight after creation; once the test has released its own blocks, the
    // list must return to it.
    RxTrackedBlock *const package_block = *gd->block_list;
    gd->release(gd, nullptr);

    // A block whose links do not point back at it is left alone.
    RxTrackedBlock fake[2] = {{package_block, nullptr}, {nullptr, nullptr}};
    // The list header sits directly before the memory a caller gets, so passing &fake[1] makes
    // fake[0] the header. It names a real block as neighbour, but that block does not link back to
    // it.
    gd->release(gd, &fake[1]);
    EXPECT_EQ(*gd->block_list, package_block);

    void *first = gd->allocate(gd, 8);
    void *second = gd->allocate(gd, 8);
    // The first block is released while the second is the head, which takes a block from inside
    // the list. The head must stay, and only the next release moves it back.
    gd->release(gd, first);
    EXPECT_EQ(*gd->block_list, static_cast<RxTrackedBlock *>(second) - 1);
    gd->release(gd, second);
    EXPECT_EQ(*gd->block_list, package_block);
    ReleaseGlobalData();
  }).join();
}

TEST(GlobalDataRecord, TraceFileSelection) {
  std::thread([] {
    GlobalData *gd = CreateGlobalData(TestPackage());
    EXPECT_EQ(RxSetTraceFile(gd, "stdout"), 0);
    EXPECT_EQ(gd->trace_stream, stdout);
    EXPECT_EQ(RxSetTraceFile(gd, "stderr"), 0);
    EXPECT_STREQ(RxGetTraceFile(gd), "stderr");

    const std::string path = TempPath("lariat_trace_append.txt");
    { std::ofstream(path) << "before\n"; }
    ASSERT_EQ(RxSetTraceFile(gd, path.c_str()), 0);
    // The writer adds "\r\n" itself, so the format carries no line end.
    RxWriteLine(gd, gd->trace_stream, "line %d", 1);
    ASSERT_EQ(RxSetTraceFile(gd, path.c_str()), 0);  // reopened, still appending
    RxWriteLine(gd, gd->trace_stream, "line %d", 2);
    // Switching to another stream closes the file, so both lines have reached the disk before it
    // is read.
    EXPECT_EQ(RxSetTraceFile(gd, "stderr"), 0);
    // The first line was written by the test and ends in a bare newline; it survives because the
    // file is opened for appending both times.
    EXPECT_EQ(ReadFile(path), "before\nline 1\r\nline 2\r\n");
    std::remove(path.c_str());

    testing::internal::CaptureStderr();
    // A name that cannot be opened gives 1 and sets the trace back to stderr, both the stream and
    // the name, so tracing still has somewhere to go.
    EXPECT_EQ(RxSetTraceFile(gd, "/nonexistent-dir/trace.txt"), 1);
    const std::string too_long = "/tmp/" + std::string(300, 'x');
    EXPECT_EQ(RxSetTraceFile(gd, too_long.c_str()), 1);
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("ERROR: Could not open trace file: /nonexistent-dir/trace.txt for writing. Defaulting to "
                            "stderr!\r\n"),
              std::string::npos);
    EXPECT_EQ(gd->trace_stream, stderr);
    EXPECT_STREQ(RxGetTraceFile(gd), "stderr");
    ReleaseGlobalData();
  }).join();
}

TEST(GlobalDataRecord, ConstantPrefixLimit) {
  std::thread([] {
    GlobalData *gd = CreateGlobalData(TestPackage());
    // 49 characters are the longest prefix accepted. Adding one more is refused with a message,
    // and neither the current nor the previous prefix may change.
    const std::string fits(49, 'p');
    EXPECT_EQ(RxSetConstantPrefix(gd, "OLD."), 0);
    EXPECT_EQ(RxSetConstantPrefix(gd, fits.c_str()), 0);
    EXPECT_STREQ(gd->previous_constant_prefix, "OLD.");
    testing::internal::CaptureStderr();
    EXPECT_EQ(RxSetConstantPrefix(gd, (fits + "q").c_str()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: Constant prefix is too long. It must be <= 49\r\n");
    EXPECT_EQ(RxGetConstantPrefix(gd), fits);
    EXPECT_STREQ(gd->previous_constant_prefix, "OLD.");
    ReleaseGlobalData();
  }).join();
}

TEST(GlobalDataRecord, StartAppliesEnvironmentAndTermRunsOnce) {
  std::thread([] {
    GlobalData *gd = CreateGlobalData(TestPackage());
    const std::string path = TempPath("lariat_trace_env.txt");
    std::remove(path.c_str());
    // The flag already set must survive the start: the 6 from the environment joins the 1 to give
    // 7.
    gd->run_flags = 1;
    setenv("PROBE_DEBUG", "6", 1);
    setenv("PROBE_DEBUGFILE", path.c_str(), 1);
    int initialised = -1;
    // The first number is what the initialiser answers, the second what the terminator answers.
    lariat_test::probe_results = {7, 0};
    StartRxPackage(gd, RxStart::WithInitialiser, &initialised);
    EXPECT_EQ(initialised, 7);
    EXPECT_EQ(gd->run_flags, 7u);
    EXPECT_EQ(RxGetTraceFile(gd), path);
    EXPECT_STREQ(gd->constant_prefix, "!PROBE.!");

    // Text that is not a number leaves the flags at 0. With the file variable gone as well, the
    // trace goes back to stderr.
    setenv("PROBE_DEBUG", "abc", 1);
    unsetenv("PROBE_DEBUGFILE");
    gd->run_flags = 0;
    initialised = -1;
    StartRxPackage(gd, RxStart::Plain, &initialised);
    // A plain start does not write through the pointer, so the -1 put there beforehand stays.
    EXPECT_EQ(initialised, -1);
    EXPECT_EQ(gd->run_flags, 0u);
    EXPECT_EQ(gd->trace_stream, stderr);  // the earlier trace file was closed
    unsetenv("PROBE_DEBUG");

    ASSERT_EQ(RxSetTraceFile(gd, path.c_str()), 0);
    // The verbose flag makes termination write its exit line to the trace file, which the checks
    // below read.
    gd->run_flags = RUNFLAG_VERBOSE;
    EXPECT_EQ(TermRxPackage(gd, "probe", 0), 0);
    EXPECT_EQ(gd->trace_stream, nullptr);
    EXPECT_TRUE(RxIsTerminated(gd));
    // From now on the terminator would answer 9. The second call still gives 0 and the trace holds
    // no "with 9", so a package already terminated does not run it again.
    lariat_test::probe_results.terminator = 9;
    EXPECT_EQ(TermRxPackage(gd, "probe", 0), 0);
    const std::string trace = ReadFile(path);
    EXPECT_NE(trace.find("++\r\n++ Exiting TermRxPackage() with 0 from thread "), std::string::npos);
    EXPECT_EQ(trace.find("with 9"), std::string::npos);

    // A failing terminator leaves the package running.
    StartRxPackage(gd, RxStart::Plain, nullptr);
    EXPECT_EQ(TermRxPackage(gd, "probe", 0), 9);
    EXPECT_FALSE(RxIsTerminated(gd));
    // The results are shared by all tests of the program and are put back so that later ones do
    // not meet the failing terminator.
    lariat_test::probe_results = {};
    std::remove(path.c_str());
    ReleaseGlobalData();
  }).join();
}

TEST(PackageConstants, PublishedAndDroppedUnderThePrefix) {
  std::string seen = RunRexx("call probe; return symbol('!PROBE.!TEXT') y.text '/' y.number", [](GlobalData *gd) {
    RxSetConstantPrefix(gd, "!PROBE.!");
    // A 0 here leaves no variable under the prefix, so SYMBOL answers LIT; the call with 1 sets
    // the constants under the new prefix Y.
    SetPackageConstants(gd, 0);
    RxSetConstantPrefix(gd, "Y.");
    EXPECT_EQ(SetPackageConstants(gd, 1), 0);
  });
  EXPECT_EQ(seen, "LIT a text / 42");
}

TEST(GlobalDataRecord, SaneIdentifiers) {
  GlobalData *gd = CreateGlobalData(TestPackage());
  // A leading digit, a dot, a blank and the byte 0xff are refused, while an empty text passes.
  // Where char is signed that last byte is negative, so it must not be used as an index
  // unconverted.
  const struct {
    const char *text;
    int sane;
  } cases[] = {{"abc_1", 1}, {"!x$", 1}, {"", 1}, {"1abc", 0}, {"a.b", 0}, {"a b", 0}, {"x\xff", 0}};
  for (const auto &c : cases) EXPECT_EQ(RxIsSaneIdentifier(gd, c.text), c.sane) << c.text;
}

}  // namespace
