"""Tests of libshunt: runs shunt_host (linked only against libshunt) under each
interpreter set-up and checks what reaches the interpreter, the results, the
bridge's trace and its exit status.

Usage: test_shunt.py GROUP...  (exit status 77 when every test was skipped)
"""
import glob
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

HOST = os.environ["SHUNT_TEST_HOST"]
LIBRARY = os.environ["SHUNT_LIBRARY"]
PROGRAM = os.environ["SHUNT_TEST_PROGRAM"]
FAKES = os.environ["SHUNT_FAKES_DIR"]

ENTRIES = [
    "RexxStart", "RexxRegisterExitExe", "RexxRegisterExitDll", "RexxDeregisterExit",
    "RexxQueryExit", "RexxRegisterSubcomExe", "RexxDeregisterSubcom", "RexxRegisterSubcomDll",
    "RexxQuerySubcom", "RexxRegisterFunctionExe", "RexxRegisterFunctionDll",
    "RexxDeregisterFunction", "RexxQueryFunction", "RexxVariablePool", "RexxAllocateMemory",
    "RexxFreeMemory", "RexxCreateQueue", "RexxDeleteQueue", "RexxQueryQueue", "RexxAddQueue",
    "RexxPullQueue", "RexxAddMacro", "RexxDropMacro", "RexxSaveMacroSpace", "RexxLoadMacroSpace",
    "RexxQueryMacro", "RexxReorderMacro", "RexxClearMacroSpace", "RexxSetHalt",
    "RexxWaitForTermination", "RexxDidRexxTerminate", "RexxCallBack", "RexxSetTrace",
    "RexxResetTrace",
]
MISSING_ON_REGINA = {"RexxWaitForTermination", "RexxDidRexxTerminate", "RexxSetTrace", "RexxResetTrace"}

# The entry groups of fake_interpreter.c.
EXTRAS = {"RexxCallBack", "RexxAllocateMemory", "RexxFreeMemory"}
REGISTRY = {e for e in ENTRIES if re.search(r"Exit|Subcom|Function|Queue", e)}
CORE = set(ENTRIES) - REGISTRY - EXTRAS

# What the probe prints for each call, in the order it makes them, when the
# entry is not available.
NOT_AVAILABLE = {
    "RexxStart": "30", "RexxCallBack": "1",
    "RexxRegisterExitExe": "30", "RexxRegisterExitDll": "30", "RexxDeregisterExit": "30",
    "RexxQueryExit": "30", "RexxRegisterSubcomExe": "30", "RexxRegisterSubcomDll": "30",
    "RexxDeregisterSubcom": "30", "RexxQuerySubcom": "30", "RexxRegisterFunctionExe": "30",
    "RexxRegisterFunctionDll": "30", "RexxDeregisterFunction": "30", "RexxQueryFunction": "30",
    "RexxVariablePool": "144", "RexxAllocateMemory": "null", "RexxFreeMemory": "30",
    "RexxCreateQueue": "9", "RexxDeleteQueue": "9", "RexxQueryQueue": "9", "RexxAddQueue": "9",
    "RexxPullQueue": "9", "RexxAddMacro": "2", "RexxDropMacro": "2", "RexxSaveMacroSpace": "2",
    "RexxLoadMacroSpace": "2", "RexxQueryMacro": "2", "RexxReorderMacro": "2",
    "RexxClearMacroSpace": "2", "RexxSetHalt": "1", "RexxSetTrace": "1", "RexxResetTrace": "1",
    "RexxWaitForTermination": "done", "RexxDidRexxTerminate": "1", "ShuntHaveRexxCallBack": "0",
}
# What the probe prints when a fake entry ran (otherwise "0").
FAKE_RESULT = {"RexxVariablePool": "12", "RexxAllocateMemory": "block", "RexxWaitForTermination": "done",
               "ShuntHaveRexxCallBack": "1"}

BANNER = "Starting Shunt Version 1.9 2 Jan 2008"
COMPLETE = "----------- Initialisation Complete - Program Execution Begins -----------"

PLACEHOLDERS = {"{hex}": "[1-9a-f][0-9a-f]*", "{dec}": "[1-9][0-9]*", "{text}": ".+"}


def attempt(module, outcome):
    return f'FindInterpreter(): Attempting to load "{module}" using DosLoadModule()...{outcome}'


def pattern(line):
    parts = re.split("(" + "|".join(re.escape(p) for p in PLACEHOLDERS) + ")", line)
    return re.compile("".join(PLACEHOLDERS.get(part, re.escape(part)) for part in parts))


# The trace of the probe after start-up with module M selected and every entry
# present (the kind-1 fakes, whose memory routines are the bridge's own).
def probe_trace(m):
    return [
        f'{m} RexxStart(): ArgCount: 1 ArgList: {{hex}} ProgramName: "probe.rexx" Instore: 0 EnvName: "PROBE" '
        'Calltype: 0 Exits: 0 ReturnCode: {hex} Result: {hex}<=> ReturnCode 7 ResultString "ok" Result: 0',
        f'{m} RexxCallBack(): ProcedureName: "PROBEPROC" ArgCount: 0 ArgList: 0 ReturnCode: {{hex}} '
        'Result: {hex}<=> ReturnCode 0 ResultString "" Result: 1',
        f'{m} RexxRegisterExitExe(): EnvName "PROBEEXIT" EntryPoint {{hex}} UserArea 0 <=> Result: 0',
        f'{m} RexxRegisterExitDll(): EnvName "PROBEEXIT" ModuleName "probemod" ProcedureName "probeproc" '
        'UserArea 0 DropAuth 1 <=> Result: 0',
        f'{m} RexxDeregisterExit(): EnvName "PROBEEXIT" ModuleName "NULL" <=> Result: 0',
        f'{m} RexxQueryExit(): EnvName "PROBEEXIT" ModuleName "probemod" Flag {{dec}} UserArea {{hex}} <=> Result: 0',
        f'{m} RexxRegisterSubcomExe(): EnvName "PROBEENV" EntryPoint {{hex}} UserArea 0 <=> Result: 0',
        f'{m} RexxRegisterSubcomDll(): EnvName "PROBEENV" ModuleName "probemod" ProcedureName "probeproc" '
        'UserArea 0 DropAuth 1 <=> Result: 0',
        f'{m} RexxDeregisterSubcom(): EnvName "PROBEENV" ModuleName "NULL" <=> Result: 0',
        f'{m} RexxQuerySubcom(): EnvName "PROBEENV" ModuleName "probemod" Flag {{dec}} UserArea {{hex}} <=> Result: 0',
        f'{m} RexxRegisterFunctionExe(): Name "PROBEFN" Entrypoint {{hex}} <=> Result: 0',
        f'{m} RexxRegisterFunctionDll(): External PROBEFN Library probemod Internal probeproc <=> Result: 0',
        f'{m} RexxDeregisterFunction(): PROBEFN <=> Result: 0',
        f'{m} RexxQueryFunction(): PROBEFN <=> Result: 0',
        f'{m} RexxVariablePool(): RequestBlockList {{hex}}',
        'in    RXSHV_SET: shvname: "S" shvnamelen: 1 shvvalue: "v1" shvvaluelen: 2',
        'in  RXSHV_FETCH: shvname: "F" shvnamelen: 1',
        'in  RXSHV_DROPV: shvname: "D" shvnamelen: 1',
        'in  RXSHV_SYSET: shvname: "Y" shvnamelen: 1 shvvalue: "v2" shvvaluelen: 2',
        'in  RXSHV_SYDRO: shvname: "R" shvnamelen: 1',
        'in  RXSHV_NEXTV: shvnamelen: 12',   # the name buffer is an output: its stale bytes stay unseen
        'in   RXSHV_PRIV: shvname: "VERSION" shvnamelen: 7',
        'in   RXSHV_EXIT: shvname: "" shvnamelen: 0',
        'out   RXSHV_SET: shvret: c',
        'out RXSHV_FETCH: shvret: c shvvalue: "hello"(5) shvvaluelen: 5',
        'out RXSHV_DROPV: shvret: c',
        'out RXSHV_SYSET: shvret: c',
        'out RXSHV_SYDRO: shvret: c',
        'out RXSHV_NEXTV: shvret: c',
        'out  RXSHV_PRIV: shvret: c shvvalue: "hello"(5) shvvaluelen: 5',
        'out  RXSHV_EXIT: shvret: c',
        '<=> Result: 12',
        f'{m} RexxAllocateMemory(): 16: Result: {{hex}}',
        f'{m} RexxFreeMemory(): {{hex}}: Result: 0',
        f'{m} RexxCreateQueue(): Buffer: {{hex}} BuffLen: 32 RequestedName: "PROBEQ" DupFlag: {{dec}} '
        '<=> Result: 0 Buffer: "FAKEQ" DupFlag: 1',
        f'{m} RexxDeleteQueue(): QueueName: "PROBEQ" <=> Result: 0',
        f'{m} RexxQueryQueue(): QueueName: "PROBEQ" Count: {{hex}} <=> Result: 0 Count: 3',
        f'{m} RexxAddQueue(): QueueName: "PROBEQ" AddFlag: 0 <=> Result: 0',
        f'{m} RexxPullQueue(): QueueName: "PROBEQ" DataBuf: {{hex}} TimeStamp: 0 WaitFlag: 0 <=> Result: 0',
        'DataBuf->strlength: 4 DataBuf->strptr: "item"',
        f'{m} RexxAddMacro(): FuncName: "PROBEMAC" SourceFile: "probe.rexx" Position: 1 <=> Result: 0',
        f'{m} RexxDropMacro(): FuncName: "PROBEMAC" <=> Result: 0',
        f'{m} RexxSaveMacroSpace(): FuncCount 2 MacroLibFile "probe.rxlib" {m} RexxSaveMacroSpace(): FuncName "M1" '
        f'{m} RexxSaveMacroSpace(): FuncName "M2" <=> Result: 0',
        f'{m} RexxLoadMacroSpace(): FuncCount 0 MacroLibFile "probe.rxlib" <=> Result: 0',
        f'{m} RexxQueryMacro(): FuncName: "PROBEMAC" Position: {{hex}} <=> Result: 0',
        'Position: 2',
        f'{m} RexxReorderMacro(): FuncName: "PROBEMAC" Position: 2<=> Result: 0',
        f'{m} RexxClearMacroSpace():: Result: 0',
        f'{m} RexxSetHalt(): pid: 11 tid: 22 <=> Result: 0',
        f'{m} RexxSetTrace(): pid: 11 tid: 22 <=> Result: 0',
        f'{m} RexxResetTrace(): pid: 11 tid: 22 <=> Result: 0',
        f'{m} RexxWaitForTermination():: Result: void',
        f'{m} RexxDidRexxTerminate():: Result: 0',
        'RexxCallBack():<=> Result: 0',
    ]


def expected_probe_output(provided, own_memory):
    """provided maps each entry the loaded modules export to the fake's tag."""
    lines = []
    for call, not_available in NOT_AVAILABLE.items():
        if own_memory and call in ("RexxAllocateMemory", "RexxFreeMemory"):
            lines.append(f"{call} {FAKE_RESULT.get(call, '0')}")
        elif call == "ShuntHaveRexxCallBack":
            lines.append(f"{call} {1 if 'RexxCallBack' in provided else 0}")
        elif call in provided:
            lines += [f"{provided[call]} {call}", f"{call} {FAKE_RESULT.get(call, '0')}"]
        else:
            lines.append(f"{call} {not_available}")
    return lines


def expected_address_lines(module, entries, companion=None, companion_entries=()):
    lines = []
    for entry in ENTRIES:
        if entry in entries:
            lines.append(f"{module} {entry}: Address {{hex}}")
        elif companion is not None:
            lines.append(f"{companion} {entry}: Address {'{hex}' if entry in companion_entries else '0'}")
        else:
            lines.append(f"{module} {entry}: Address 0")
    return lines


class BridgeTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="shunt-test-")
        self.addCleanup(shutil.rmtree, self.directory)
        self.trace_file = os.path.join(self.directory, "shunt.trace")

    def run_host(self, *arguments, prefix=(), **settings):
        """Runs the host with SHUNT_TRACEFILE at self.trace_file unless settings
        say otherwise; a setting of None removes the variable."""
        environment = {k: v for k, v in os.environ.items()
                       if k not in ("SHUNT_TRACEFILE", "SHUNT_INTERPRETER", "LD_LIBRARY_PATH")}
        environment["SHUNT_TRACEFILE"] = self.trace_file
        environment.update(settings)
        environment = {k: v for k, v in environment.items() if v is not None}
        return subprocess.run([*prefix, HOST, *arguments], env=environment, cwd=self.directory,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)

    def trace_lines(self):
        with open(self.trace_file, encoding="utf-8", errors="replace") as trace:
            return trace.read().splitlines()

    def assert_lines(self, actual, expected):
        for number, (line, wanted) in enumerate(zip(actual, expected)):
            self.assertRegex(line, "^" + pattern(wanted).pattern + "$", f"line {number + 1}")
        self.assertEqual(len(actual), len(expected), "\n".join(actual))

    def split_startup(self, lines):
        """The start-up lines (through the completion line) and the rest."""
        self.assertIn(COMPLETE, lines)
        end = lines.index(COMPLETE) + 1
        return lines[:end], lines[end:]


class Exports(BridgeTest):
    def test_exports_exactly_the_api(self):
        listing = subprocess.run(["nm", "-D", "--defined-only", LIBRARY], capture_output=True, text=True,
                                 check=True, timeout=30).stdout
        names = sorted(line.split()[-1] for line in listing.splitlines() if line.strip())
        self.assertEqual(names, sorted(ENTRIES + ["ShuntHaveRexxCallBack"]))

    def test_links_no_interpreter(self):
        dynamic = subprocess.run(["readelf", "-d", LIBRARY], capture_output=True, text=True, check=True,
                                 timeout=30).stdout
        needed = re.findall(r"\(NEEDED\).*\[(.+)\]", dynamic)
        self.assertTrue(needed)
        self.assertEqual([n for n in needed if "rexx" in n.lower() or "regina" in n.lower()], [])


class Selection(BridgeTest):
    def test_unusable_selection_ends_the_process(self):
        unknown = "Don't know how to handle {} Rexx DLL specified by SHUNT_INTERPRETER. Cannot continue.\n"
        cases = [
            ("MARTEN", 12, unknown.format("MARTEN"), [BANNER]),
            ("marten ", 12, unknown.format("marten "), [BANNER]),
            ("", 12, unknown.format(""), [BANNER]),
            ("objectrexx", 13,
             'Could not find "objectrexx" Rexx DLL specified by SHUNT_INTERPRETER. Cannot continue.\n',
             [BANNER, attempt("REXX", "not found: {text}")]),
        ]
        for value, status, message, trace in cases:
            with self.subTest(value=value):
                if os.path.exists(self.trace_file):
                    os.remove(self.trace_file)
                run = self.run_host("probe", SHUNT_INTERPRETER=value, LD_LIBRARY_PATH=self.directory)
                self.assertEqual(run.returncode, status)
                self.assertEqual(run.stderr, message)
                self.assertEqual(run.stdout, "")
                self.assert_lines(self.trace_lines(), trace)


class Regina(BridgeTest):
    PROGRAM_OUTPUT = [
        "ShuntHaveRexxCallBack 1", "RexxRegisterFunctionExe 0", "RexxRegisterSubcomExe 0", "RexxRegisterExitExe 0",
        "initvar=from exit", "fn=21:hello:42", "fromc=set by C", "doomed=LIT", "rc=6",
        "RexxStart 0 rc=0 result=done",
    ]
    STARTUP = ([BANNER, attempt("MARTEN", "found marten")]
               + expected_address_lines("MARTEN", set(ENTRIES) - MISSING_ON_REGINA) + [COMPLETE])

    def run_program(self, **settings):
        run = self.run_host("run", PROGRAM, "21", **settings)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout.splitlines(), self.PROGRAM_OUTPUT)
        return run

    def test_program_file_with_every_kind_of_call(self):
        self.run_program()
        startup, calls = self.split_startup(self.trace_lines())
        self.assert_lines(startup, self.STARTUP)
        self.assert_lines(calls, [
            'RexxCallBack():<=> Result: 1',
            'MARTEN RexxRegisterFunctionExe(): Name "SHUNTFN" Entrypoint {hex} <=> Result: 0',
            'MARTEN RexxRegisterSubcomExe(): EnvName "SHUNTENV" EntryPoint {hex} UserArea 0 <=> Result: 0',
            'MARTEN RexxRegisterExitExe(): EnvName "SHUNTINI" EntryPoint {hex} UserArea 0 <=> Result: 0',
            # Calls made while the program runs continue the line of RexxStart.
            f'MARTEN RexxStart(): ArgCount: 1 ArgList: {{hex}} ProgramName: "{PROGRAM}" Instore: 0 '
            'EnvName: "SHUNTENV" Calltype: 0 Exits: {hex} ReturnCode: {hex} Result: {hex}'
            'MARTEN RexxVariablePool(): RequestBlockList {hex}',
            'in    RXSHV_SET: shvname: "INITVAR" shvnamelen: 7 shvvalue: "from exit" shvvaluelen: 9',
            'out   RXSHV_SET: shvret: 1',
            '<=> Result: 1',
            'MARTEN RexxVariablePool(): RequestBlockList {hex}',
            'in    RXSHV_SET: shvname: "FROMC" shvnamelen: 5 shvvalue: "set by C" shvvaluelen: 8',
            'in  RXSHV_FETCH: shvname: "GREETING" shvnamelen: 8',
            'in  RXSHV_DROPV: shvname: "DOOMED" shvnamelen: 6',
            'out   RXSHV_SET: shvret: 1',
            'out RXSHV_FETCH: shvret: 0 shvvalue: "hello"(5) shvvaluelen: 5',
            'out RXSHV_DROPV: shvret: 0',
            '<=> Result: 1',
            'MARTEN RexxCallBack(): ProcedureName: "TWICE" ArgCount: 1 ArgList: {hex} ReturnCode: {hex} '
            'Result: {hex}<=> ReturnCode 42 ResultString "42" Result: 0',
            'MARTEN RexxAllocateMemory(): 12: Result: {hex}',
            'MARTEN RexxFreeMemory(): {hex}: Result: 0',
            'MARTEN RexxFreeMemory(): {hex}: Result: 0',
            '<=> ReturnCode 0 ResultString "done" Result: 0',
            'MARTEN RexxFreeMemory(): {hex}: Result: 0',
        ])

    def test_instore_program(self):
        for selection in (None, "marten"):
            with self.subTest(SHUNT_INTERPRETER=selection):
                if os.path.exists(self.trace_file):
                    os.remove(self.trace_file)
                run = self.run_host("instore", "return 6*7", SHUNT_INTERPRETER=selection)
                self.assertEqual((run.returncode, run.stdout, run.stderr), (0, "RexxStart 0 rc=42 result=42\n", ""))
                startup, calls = self.split_startup(self.trace_lines())
                self.assert_lines(startup, self.STARTUP)
                self.assert_lines(calls, [
                    'MARTEN RexxStart(): ArgCount: 0 ArgList: 0 ProgramName: "INSTORE" Instore: {hex} '
                    'EnvName: "SHUNTENV" Calltype: 0 Exits: 0 ReturnCode: {hex} Result: {hex}'
                    '<=> ReturnCode 42 ResultString "42" Result: 0',
                    'MARTEN RexxFreeMemory(): {hex}: Result: 0',
                    'MARTEN RexxFreeMemory(): {hex}: Result: 0',
                ])

    def test_trace_destinations(self):
        def limit_name(length):
            return os.path.join(self.directory, "t" * (length - len(self.directory) - 1))

        missing = os.path.join(self.directory, "missing", "shunt.trace")
        cases = [
            # label, SHUNT_TRACEFILE, file expected to hold the trace, standard error: the trace
            # (True), nothing (""), or the one line that says why tracing is off
            ("unset", None, None, ""),
            ("stderr", "stderr", None, True),
            ("unopenable", missing, None,
             "shunt: SHUNT_TRACEFILE %s: No such file or directory; tracing is off\n" % missing),
            ("a directory", "/", None, "shunt: SHUNT_TRACEFILE /: Is a directory; tracing is off\n"),
            ("255 characters", limit_name(255), limit_name(255), ""),
            ("256 characters are refused", limit_name(256), None,
             "shunt: SHUNT_TRACEFILE %s: the name is too long; tracing is off\n" % limit_name(256)[:255]),
        ]
        for label, value, trace_file, on_stderr in cases:
            with self.subTest(label):
                for name in os.listdir(self.directory):
                    os.remove(os.path.join(self.directory, name))
                run = self.run_program(SHUNT_TRACEFILE=value)
                self.assertEqual(sorted(os.listdir(self.directory)),
                                 [os.path.basename(trace_file)] if trace_file else [])
                if trace_file:
                    self.assertEqual(os.stat(trace_file).st_mode & 0o777, 0o600, "the owner's alone")
                if on_stderr is True:
                    startup, _ = self.split_startup(run.stderr.splitlines())
                    self.assert_lines(startup, self.STARTUP)
                    self.assertIn('MARTEN RexxStart(): ArgCount: 1', run.stderr)
                else:
                    self.assertEqual(run.stderr, on_stderr)

    def test_trace_is_appended(self):
        with open(self.trace_file, "w", encoding="utf-8") as trace:
            trace.write("earlier line\n")
        self.run_program()
        self.run_program()
        lines = self.trace_lines()
        self.assertEqual(lines[:2], ["earlier line", BANNER])
        self.assertEqual(lines.count(BANNER), 2)

    def test_first_calls_on_several_threads(self):
        threads = 8
        run = self.run_host("threads", str(threads))
        self.assertEqual((run.returncode, run.stderr), (0, ""))
        self.assertEqual(run.stdout.splitlines(), [f"thread {n} 0" for n in range(threads)])
        startup, calls = self.split_startup(self.trace_lines())
        self.assert_lines(startup, self.STARTUP)
        # The "in" and result texts of concurrent calls may interleave.
        text = "\n".join(calls)
        self.assertEqual(text.count('MARTEN RexxRegisterFunctionExe(): Name "SHUNTFN" Entrypoint '), threads)
        self.assertEqual(text.count("<=> Result: 0"), threads)


class Fakes(BridgeTest):
    CORE_REXX = {e: "librexx" for e in CORE}
    REGISTRY_REXXAPI = {e: "librexxapi" for e in REGISTRY}
    SETUPS = [
        {
            "label": "kind 1, entries split between its two modules",
            "settings": {"SHUNT_INTERPRETER": "objectrexx", "LD_LIBRARY_PATH": f"{FAKES}/objectrexx"},
            "provided": {**CORE_REXX, **REGISTRY_REXXAPI},
            "own_memory": True,
            "startup": [BANNER, attempt("REXX", "found objectrexx"), attempt("REXXAPI", "found")]
            + expected_address_lines("REXX", CORE, "REXXAPI", REGISTRY) + [COMPLETE],
            "stderr": "",
        },
        {
            "label": "kind 1 without its companion module",
            "settings": {"SHUNT_INTERPRETER": "objectrexx", "LD_LIBRARY_PATH": f"{FAKES}/objectrexx-alone"},
            "provided": CORE_REXX,
            "own_memory": True,
            "startup": [BANNER, attempt("REXX", "found objectrexx"), attempt("REXXAPI", "not found: {text}")]
            + expected_address_lines("REXX", CORE) + [COMPLETE],
            "stderr": 'Could not find "REXXAPI" Rexx DLL. Cannot continue.\n',
        },
        {
            "label": "kind 0 found before the installed interpreter, entries missing",
            "settings": {"LD_LIBRARY_PATH": f"{FAKES}/marten"},
            "provided": {e: "fake-marten" for e in CORE | EXTRAS},
            "own_memory": False,
            "startup": [BANNER, attempt("MARTEN", "found marten")]
            + expected_address_lines("MARTEN", CORE | EXTRAS) + [COMPLETE],
            "stderr": "",
        },
    ]

    def test_calls_reach_the_module_that_has_them(self):
        for setup in self.SETUPS:
            with self.subTest(setup["label"]):
                if os.path.exists(self.trace_file):
                    os.remove(self.trace_file)
                run = self.run_host("probe", **setup["settings"])
                self.assertEqual((run.returncode, run.stderr), (0, setup["stderr"]))
                self.assertEqual(run.stdout.splitlines(),
                                 expected_probe_output(setup["provided"], setup["own_memory"]))
                startup, _ = self.split_startup(self.trace_lines())
                self.assert_lines(startup, setup["startup"])

    def test_trace_lines_of_every_call(self):
        run = self.run_host("probe", **self.SETUPS[0]["settings"])
        self.assertEqual(run.returncode, 0, run.stderr)
        _, calls = self.split_startup(self.trace_lines())
        self.assert_lines(calls, probe_trace("REXX"))


def installed_interpreter_files():
    names = ("libregina.so*", "librexx.so*", "librexxapi.so*")
    directories = {"/lib", "/usr/lib", "/lib64", "/usr/lib64", "/usr/local/lib",
                   *glob.glob("/lib/*-linux-gnu"), *glob.glob("/usr/lib/*-linux-gnu")}
    cache = subprocess.run(["ldconfig", "-p"], capture_output=True, text=True, timeout=30).stdout
    directories |= {os.path.dirname(path) for path in re.findall(r"=> (\S*lib(?:regina|rexx)\S*)", cache)}
    return sorted({os.path.realpath(path) for directory in directories for name in names
                   for path in glob.glob(os.path.join(directory, name))})


class NoInterpreter(BridgeTest):
    """Runs the host in a mount namespace where the installed interpreter's
    files are covered by /dev/null, so that no interpreter module loads."""

    @classmethod
    def setUpClass(cls):
        if shutil.which("unshare") is None:
            raise unittest.SkipTest("unshare(1) is not installed: cannot hide the installed interpreter")
        hidden = installed_interpreter_files()
        mounts = " && ".join(f"mount --bind /dev/null {shlex.quote(path)}" for path in hidden) or "true"
        cls.prefix = ("unshare", "--mount", "sh", "-c", f'{mounts} && exec "$@"', "sh")
        check = subprocess.run([*cls.prefix, "true"], capture_output=True, text=True, timeout=30)
        if check.returncode != 0:
            raise unittest.SkipTest("this machine does not allow a private mount namespace to hide the "
                                    f"installed interpreter: {check.stderr.strip()}")

    def test_every_call_is_not_available_and_starts_up_again(self):
        run = self.run_host("probe", prefix=self.prefix)
        self.assertEqual((run.returncode, run.stderr), (0, ""))
        self.assertEqual(run.stdout.splitlines(), expected_probe_output({}, own_memory=False))
        lines = self.trace_lines()
        startup = [BANNER, attempt("MARTEN", "not found: {text}"), attempt("REXX", "not found: {text}"), COMPLETE]
        self.assert_lines(lines[:4], startup)
        self.assertEqual(lines.count(BANNER), len(NOT_AVAILABLE))  # every export is called once
        calls = [line for line in lines if line not in (BANNER, COMPLETE) and "FindInterpreter()" not in line]
        for wanted in [
            'NONE RexxStart(): ArgCount: 1 ArgList: {hex} ProgramName: "probe.rexx" Instore: 0 EnvName: "PROBE" '
            'Calltype: 0 Exits: 0 ReturnCode: {hex} Result: {hex}<=> ReturnCode 0 ResultString "" Result: 30',
            '<=> Result: 144',
            'NONE RexxAllocateMemory(): 16: Result: 0',
            'NONE RexxFreeMemory(): 0: Result: 1e',
            'NONE RexxWaitForTermination():: Result: void',
            'RexxCallBack():<=> Result: 0',
        ]:
            self.assertTrue(any(pattern(wanted).fullmatch(line) for line in calls), wanted)

    def test_kind_1_is_chosen_after_kind_0_fails(self):
        run = self.run_host("probe", prefix=self.prefix, LD_LIBRARY_PATH=f"{FAKES}/objectrexx")
        self.assertEqual((run.returncode, run.stderr), (0, ""))
        self.assertEqual(run.stdout.splitlines()[:2], ["librexx RexxStart", "RexxStart 0"])
        startup, _ = self.split_startup(self.trace_lines())
        self.assert_lines(startup, [BANNER, attempt("MARTEN", "not found: {text}"),
                                    attempt("REXX", "found objectrexx"), attempt("REXXAPI", "found")]
                          + expected_address_lines("REXX", CORE, "REXXAPI", REGISTRY) + [COMPLETE])

    def test_selected_kind_that_does_not_load_ends_the_process(self):
        run = self.run_host("probe", prefix=self.prefix, SHUNT_INTERPRETER="marten")
        self.assertEqual(run.returncode, 13)
        self.assertEqual(run.stderr,
                         'Could not find "marten" Rexx DLL specified by SHUNT_INTERPRETER. Cannot continue.\n')


def main(groups):
    suite = unittest.defaultTestLoader.loadTestsFromNames(groups, sys.modules[__name__])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if not result.wasSuccessful():
        return 1
    return 77 if result.skipped and len(result.skipped) >= result.testsRun else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:] or ["Exports", "Selection", "Regina", "Fakes", "NoInterpreter"]))
