// Runs two REXX programs at the same time, each on its own thread with its own
// registrations of the package, and checks that nothing of one run reaches the other:
// results, error variables and trace files stay apart.
//
//   LARIAT_SERVERS=<servers.json> threads_host <worker.rexx>
//
// Exit code 0: passed; 1: failed; 77: the interpreter does not run two programs at once.
#include "lariat.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kSkip = 77;
constexpr int kIterations = 250;
// Enough to see what went wrong without drowning it.
constexpr size_t kFaultsShown = 20;
// Bounds every wait for the other thread.
constexpr auto kPeerWait = std::chrono::seconds(60);

struct Servers {
  std::string http, https, cafile;
};

// A string value of servers.json, looked up after the given section's opening.
std::string JsonText(const std::string &json, const std::string &section, const std::string &key) {
  size_t at = section.empty() ? 0 : json.find("\"" + section + "\":");
  if (at == std::string::npos) return {};
  const std::string opening = "\"" + key + "\": \"";
  at = json.find(opening, at);
  if (at == std::string::npos) return {};
  at += opening.size();
  return json.substr(at, json.find('"', at) - at);
}

std::string ReadFile(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What both threads wait on: their meeting inside the interpreter, and the end of the first.
class Meeting {
 public:
  // True once both threads have arrived; false when the other one did not come in time.
  bool Rendezvous() {
    std::unique_lock lock(mutex_);
    ++arrived_;
    changed_.notify_all();
    return changed_.wait_for(lock, kPeerWait, [this] { return arrived_ == 2; });
  }
  void MarkDone() {
    std::lock_guard lock(mutex_);
    ++done_;
    changed_.notify_all();
  }
  int Arrivals() {
    std::lock_guard lock(mutex_);
    return arrived_;
  }
  bool WaitForPeerDone() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPeerWait, [this] { return done_ >= 1; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int arrived_ = 0;
  int done_ = 0;
};

Meeting meeting;
// The rendezvous of a run that found no peer; such a run ends at once.
std::atomic<bool> alone = false;

int ReturnBool(PRXSTRING result, bool value) {
  result->strptr[0] = value ? '1' : '0';
  result->strlength = 1;
  return 0;
}

APIRET APIENTRY ThreadsRendezvous(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING result) {
  const bool met = meeting.Rendezvous();
  if (!met) alone = true;
  return ReturnBool(result, met);
}

APIRET APIENTRY ThreadsPeerDone(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING result) {
  return ReturnBool(result, meeting.WaitForPeerDone());
}

struct Run {
  std::string label, peer, role;
  std::filesystem::path trace;
  long thread = 0;
  std::string record;  // the GlobalData address as trace lines show it
  long started = 0;
  int registered = -1;
  std::string result;
};

// One thread: its own record, registrations and program run, as the lariat host does it.
void RunProgram(Run &run, const std::string &program, const std::string &arguments) {
  run.thread = static_cast<long>(syscall(SYS_gettid));
  GlobalData *gd = CreateGlobalData(&LariatPackage);
  if (!gd) {
    run.result = "no GlobalData";
    meeting.MarkDone();
    return;
  }
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<void *>(gd));
  run.record = address;
  StartRxPackage(gd, RxStart::Plain, nullptr);
  run.registered = RegisterRxFunctions(gd, nullptr) | RegisterRxSubcom(gd, nullptr) | RegisterRxInit(gd) |
                   static_cast<int>(RexxRegisterFunctionExe("ThreadsRendezvous", ThreadsRendezvous)) |
                   static_cast<int>(RexxRegisterFunctionExe("ThreadsPeerDone", ThreadsPeerDone));
  if (run.registered == 0) {
    RXSTRING argument{arguments.size(), const_cast<char *>(arguments.data())};
    RXSYSEXIT exits[2] = {{const_cast<char *>(LariatPackage.init_exit_name), RXINI}, {nullptr, RXENDLST}};
    char buffer[RXAUTOBUFLEN];
    RXSTRING result{sizeof buffer, buffer};
    SHORT rc = 0;
    run.started = static_cast<long>(
        RexxStart(1, &argument, program.c_str(), nullptr, LariatPackage.environment, RXCOMMAND, exits, &rc, &result));
    if (result.strptr) run.result.assign(result.strptr, result.strlength);
    if (result.strptr != buffer) RexxFreeMemory(result.strptr);
  }
  if (!RxIsTerminated(gd)) TermRxPackage(gd, LariatPackage.environment, 0);
  ReleaseGlobalData();
  meeting.MarkDone();
}

size_t Count(const std::string &text, const std::string &what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
  return count;
}

// Every line of the run's trace names the run's own thread and record, and the trace
// holds exactly the calls the program made.
std::vector<std::string> CheckTrace(const Run &run, size_t performs, size_t conversion_errors) {
  std::vector<std::string> faults;
  const std::string trace = ReadFile(run.trace);
  const std::string own_thread = "from thread " + std::to_string(run.thread) + " ";
  const std::string own_thread_end = "from thread " + std::to_string(run.thread) + "\r";
  std::istringstream lines(trace);
  size_t number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    const std::string where = run.trace.filename().string() + ":" + std::to_string(number) + ": ";
    if (line.empty() || line.back() != '\r') faults.push_back(where + "line does not end with CR LF");
    if (line.rfind("++", 0) != 0 && line.rfind(">>", 0) != 0) faults.push_back(where + "not a trace line: " + line);
    if (line.find("from thread ") != std::string::npos && line.find(own_thread) == std::string::npos &&
        line.find(own_thread_end) == std::string::npos)
      faults.push_back(where + "another thread's line: " + line);
    if (line.find("GlobalData: ") != std::string::npos &&
        line.find("GlobalData: " + run.record + " ") == std::string::npos)
      faults.push_back(where + "another record's line: " + line);
    if (line.find(run.peer + "-") != std::string::npos || line.find(run.peer + "ERR.") != std::string::npos)
      faults.push_back(where + "the peer's value: " + line);
  }
  const size_t perform_lines = Count(trace, "++ Call CurlPerform from thread ");
  if (perform_lines != performs)
    faults.push_back(run.label + ": " + std::to_string(perform_lines) + " CurlPerform calls traced, " +
                     std::to_string(performs) + " made");
  const std::string converter_error = "*ERROR* Invalid \"long\" value of \"x" + run.label + "-";
  const size_t error_lines = Count(trace, converter_error);
  if (error_lines != conversion_errors)
    faults.push_back(run.label + ": " + std::to_string(error_lines) + " conversion errors traced, " +
                     std::to_string(conversion_errors) + " made");
  return faults;
}

int Main(const std::string &program, const std::string &servers_file) {
  const std::string json = ReadFile(servers_file);
  const Servers servers{JsonText(json, "http", "url"), JsonText(json, "https", "url"), JsonText(json, "", "cafile")};
  if (servers.http.empty() || servers.https.empty() || servers.cafile.empty()) {
    std::fprintf(stderr, "no server URLs in %s\n", servers_file.c_str());
    return 1;
  }
  // The runs' settings come from their programs alone.
  unsetenv("LARIAT_DEBUG");
  unsetenv("LARIAT_DEBUGFILE");
  char pattern[] = "/tmp/lariat-threads-XXXXXX";
  if (!mkdtemp(pattern)) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path dir = pattern;

  Run runs[2];
  runs[0].label = runs[1].peer = "ONE";
  runs[1].label = runs[0].peer = "TWO";
  runs[0].role = "early";
  runs[1].role = "late";
  std::vector<std::thread> threads;
  for (Run &run : runs) {
    run.trace = dir / (run.label + ".trace");
    const std::string arguments = run.label + " " + run.peer + " " + std::to_string(kIterations) + " " + dir.string() +
                                  " " + servers.http + " " + servers.https + " " + servers.cafile + " " + run.role;
    threads.emplace_back(RunProgram, std::ref(run), program, arguments);
  }
  for (std::thread &thread : threads) thread.join();

  // A run that waited in vain while its peer arrived later: the runs took turns.
  if (alone && meeting.Arrivals() == 2) {
    std::printf("SKIP: the interpreter ran the two programs one after the other, not at the same time\n");
    std::filesystem::remove_all(dir);
    return kSkip;
  }
  std::vector<std::string> faults;
  if (alone) faults.push_back("a run never reached the rendezvous");
  if (runs[0].thread == runs[1].thread) faults.push_back("both runs on one thread");
  if (runs[0].record == runs[1].record) faults.push_back("both runs share one GlobalData");
  for (const Run &run : runs) {
    std::printf("%s: thread %ld, GlobalData %s, RexxStart %ld, result \"%s\"\n", run.label.c_str(), run.thread,
                run.record.c_str(), run.started, run.result.c_str());
    if (run.registered != 0) faults.push_back(run.label + ": registration failed");
    std::istringstream words(run.result);
    std::string ok;
    size_t performs = 0, conversion_errors = 0;
    if (run.started != 0 || !(words >> ok >> performs >> conversion_errors) || ok != "ok") {
      faults.push_back(run.label + ": the program failed");
      continue;
    }
    for (std::string &fault : CheckTrace(run, performs, conversion_errors)) faults.push_back(std::move(fault));
  }
  for (size_t i = 0; i < faults.size() && i < kFaultsShown; ++i) std::printf("FAIL: %s\n", faults[i].c_str());
  if (!faults.empty()) {
    if (faults.size() > kFaultsShown) std::printf("... %zu faults in all\n", faults.size());
    std::printf("files kept in %s\n", dir.c_str());
    return 1;
  }
  std::filesystem::remove_all(dir);
  std::printf("passed\n");
  return 0;
}

}  // namespace

int main(int argc, char *argv[]) {
  const char *servers = std::getenv("LARIAT_SERVERS");
  if (argc != 2 || !servers) {
    std::fprintf(stderr, "usage: LARIAT_SERVERS=<servers.json> %s <worker.rexx>\n", argv[0]);
    return 1;
  }
  try {
    return Main(argv[1], servers);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
}
