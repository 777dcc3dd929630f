// lariat: runs one REXX program with the package's functions, subcommand environment and
// initialisation exit registered, and ends with the program's return code.
#include "lariat.h"
#include "getopt.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char *kSwitches = "Dudpivnh?f:P:";
constexpr size_t kPrefixTextLimit = 99;
constexpr size_t kResultBufferSize = 250;

struct HostSettings {
  bool register_functions = true;
  bool read_stdin = false;
  const char *trace_file = nullptr;
  char prefix_text[kPrefixTextLimit + 1] = "";
};

void Usage() noexcept {
  char version[RXFRAME_VERSION_TEXT_SIZE];
  QueryInterpreterVersion(version);
  std::fprintf(stderr,
               "\nVersion: %s %s %s\nUsing: %s\n\nUsage:   %s [-h]\n         %s [-idvf<trace file>] [Rexx program "
               "name]\n\n",
               LARIAT_PACKAGE_NAME, LARIAT_PACKAGE_VERSION, LARIAT_PACKAGE_DATE, version, LARIAT_PACKAGE_NAME,
               LARIAT_PACKAGE_NAME);
}

void PauseAtExit() noexcept {
  std::fputs("\nPress ENTER key to exit...", stdout);
  std::fflush(stdout);
  std::getchar();
}

// The program copied from standard input into a private temporary file, removed when
// the run ends however it ends.
class StdinProgram {
 public:
  StdinProgram() = default;
  StdinProgram(const StdinProgram &) = delete;
  StdinProgram &operator=(const StdinProgram &) = delete;
  ~StdinProgram() {
    if (!path_.empty()) std::remove(path_.c_str());
  }

  // Copies standard input; on failure, failure() says what went wrong and why.
  bool Create() {
    const char *directory = std::getenv("TMPDIR");
    std::string path = std::string(directory && *directory ? directory : "/tmp") + "/lariatXXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0) return Fail("could not make a file in", path.substr(0, path.rfind('/')), errno);
    path_ = path;
    FILE *file = fdopen(fd, "w");
    if (!file) {
      const int error = errno;
      close(fd);
      return Fail("could not write the program to", path_, error);
    }
    char buffer[8192];
    size_t count;
    int error = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
      if (!error && std::fwrite(buffer, 1, count, file) != count) error = errno ? errno : EIO;
    if (!error && std::ferror(stdin)) return Fail("could not read the program from standard input", "", EIO);
    if (std::fflush(file) != 0 && !error) error = errno ? errno : EIO;
    if (std::fclose(file) != 0 && !error) error = errno ? errno : EIO;
    return error ? Fail("could not write the program to", path_, error) : true;
  }
  const std::string &failure() const { return failure_; }
  const char *path() const { return path_.c_str(); }

 private:
  bool Fail(const char *what, const std::string &where, int error) {
    failure_ = std::string(what) + (where.empty() ? "" : " " + where) + ": " + std::strerror(error);
    return false;
  }

  std::string path_;
  std::string failure_;
};

// The words after the program name joined by single blanks.
std::string JoinArguments(int count, char *const words[]) {
  std::string joined;
  for (int i = 0; i < count; ++i) {
    if (i) joined += ' ';
    joined += words[i];
  }
  return joined;
}

// The interpreter skips the current directory for a bare name when run as root, so a
// relative name is made explicit.
std::string ProgramPath(const char *name) {
  return std::strchr(name, '/') ? std::string(name) : std::string("./") + name;
}

int RunProgram(GlobalData *gd, const HostSettings &settings, const std::string &program, const std::string &arguments,
               bool have_arguments) {
  StartRxPackage(gd, RxStart::Plain, nullptr);
  if (settings.trace_file) RxSetTraceFile(gd, settings.trace_file);
  if (settings.register_functions && RegisterRxFunctions(gd, settings.prefix_text[0] ? settings.prefix_text : nullptr))
    return 1;
  if (RegisterRxSubcom(gd, nullptr) || RegisterRxInit(gd)) return 1;

  const char *environment = LariatPackage.environment;
  EnterRxFunction(gd, environment, 0, nullptr);
  RXSTRING argument{arguments.size(), have_arguments ? const_cast<char *>(arguments.data()) : nullptr};
  RXSYSEXIT exits[2] = {{const_cast<char *>(LariatPackage.init_exit_name), RXINI}, {nullptr, RXENDLST}};
  char result_buffer[kResultBufferSize];
  RXSTRING result{sizeof result_buffer, result_buffer};
  SHORT program_rc = 0;
  auto started =
      static_cast<long>(RexxStart(have_arguments ? 1 : 0, have_arguments ? &argument : nullptr, program.c_str(),
                                  nullptr, environment, RXCOMMAND, exits, &program_rc, &result));
  if (result.strptr != result_buffer) RexxFreeMemory(result.strptr);
  // The program's 16-bit code fills the low half of a 32-bit field.
  long rc = static_cast<uint16_t>(program_rc);
  if (!RxIsTerminated(gd)) {
    LeaveRxFunction(gd, environment, rc);
    TermRxPackage(gd, environment, 0);
  }
  // A program stopped by a REXX error never ends with 0.
  return started < 0 ? static_cast<int>(started & 0xff) : static_cast<int>(rc);
}

int Main(int argc, char *argv[]) {
  GlobalData *gd = CreateGlobalData(&LariatPackage);
  if (!gd) {
    std::fprintf(stderr, "%s: out of memory\n", argv[0]);
    return 1;
  }
  // Set while the run flags are still clear, so that these settings trace nothing.
  RxSetTraceFile(gd, "stderr");
  RxSetConstantPrefix(gd, "!");

  HostSettings settings;
  bool pause_registered = false;
  unsigned flags = 0;
  option_scanner.index = 1;
  for (int letter; (letter = OptionScanner(argc, argv, kSwitches)) != -1;) {
    switch (letter) {
      case 'd': flags |= RUNFLAG_DEBUG; break;
      case 'v': flags |= RUNFLAG_VERBOSE; break;
      case 'D': flags |= RUNFLAG_INTERNAL; break;
      case 'f': settings.trace_file = option_scanner.argument; break;
      case 'P': std::snprintf(settings.prefix_text, sizeof settings.prefix_text, "%s", option_scanner.argument); break;
      case 'i': settings.read_stdin = true; break;
      case 'n': settings.register_functions = false; break;
      case 'p':
        if (!pause_registered) std::atexit(PauseAtExit);
        pause_registered = true;
        break;
      case 'u':
        RxSetRunFlags(gd, flags);
        DeregisterRxFunctions(gd, 1);
        return 0;
      default: Usage(); return 1;
    }
  }

  RxSetRunFlags(gd, flags);
  StdinProgram stdin_program;
  std::string program;
  if (option_scanner.index < argc) {
    const char *name = argv[option_scanner.index++];
    if (access(name, R_OK) != 0) {
      std::fprintf(stderr, "Could not read file: %s\n", name);
      return 1;
    }
    program = ProgramPath(name);
  } else if (!settings.read_stdin) {
    Usage();
    return 1;
  } else {
    if (!stdin_program.Create()) {
      std::fprintf(stderr, "Could not create temporary file for stdin\n%s: %s\n", argv[0],
                   stdin_program.failure().c_str());
      return 1;
    }
    program = stdin_program.path();
  }
  const int word_count = argc - option_scanner.index;
  const int rc =
      RunProgram(gd, settings, program, JoinArguments(word_count, argv + option_scanner.index), word_count > 0);
  // Every handle the program left, and what it holds, ends with the record.
  ReleaseGlobalData();
  return rc;
}

}  // namespace

int main(int argc, char *argv[]) {
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc &) {
    std::fprintf(stderr, "%s: out of memory\n", argv[0]);
    return 1;
  }
}
