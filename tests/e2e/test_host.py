"""The lariat command line: switches, program choice, arguments, exit codes, tracing."""

import glob
import os
import re
import unittest

from harness import INTERPRETER_VERSION, LARIAT, PACKAGE_VERSION, LariatTestCase, function_rows


USAGE = ("\nVersion: lariat " + PACKAGE_VERSION + "\nUsing: " + INTERPRETER_VERSION +
         "\n\nUsage:   lariat [-h]\n         lariat [-idvf<trace file>] [Rexx program name]\n\n")


class Usage(LariatTestCase):
    def test_usage_cases(self):
        cases = [
            (["-h"], ""),
            (["-?"], ""),
            ([], ""),
            (["-x"], LARIAT + ": illegal option -- 'x'\n"),
            (["-d", "-f"], LARIAT + ": option requires an argument -- 'f'\n"),
        ]
        for args, scanner_line in cases:
            with self.subTest(args=args):
                code, out, err = self.lariat(*args)
                self.assertEqual(code, 1)
                self.assertEqual(out, "")
                self.assertEqual(err, scanner_line + USAGE)

    def test_pause_after_usage_waits_for_enter(self):
        code, out, err = self.lariat("-p", "-h", stdin=b"\n")
        self.assertEqual((code, err), (1, USAGE))
        self.assertEqual(out, "\nPress ENTER key to exit...")

    def test_deregister_reports_and_runs_nothing(self):
        code, out, _ = self.run_program("call CurlQueryFunction 'f.', 'A'; do i = 1 to f.0; say f.i; end\n")
        names = out.split()
        self.assertEqual((code, names), (0, [name.upper() for name, _, _ in function_rows()]))
        code, out, err = self.lariat("-u", "prog.rexx")
        self.assertEqual((code, out), (0, ""))
        # Nothing was registered in this process, so each name gets the interpreter's "not registered".
        self.assertEqual(err, "".join("Deregistering...%s - 30\r\n" % name for name in names))


class ProgramChoice(LariatTestCase):
    def test_missing_program_file(self):
        code, out, err = self.lariat("nosuch.rexx")
        self.assertEqual((code, out, err), (1, "", "Could not read file: nosuch.rexx\n"))

    def test_bare_relative_name_runs_the_file_named(self):
        code, out, _ = self.run_program("parse source . . name; say 'ran' name\n")
        self.assertEqual(code, 0)
        self.assertEqual(out, "ran " + self.path("prog.rexx") + "\n")

    def test_program_from_stdin_runs_from_a_private_file_that_is_removed(self):
        tmp = self.path("tmp")
        os.mkdir(tmp)
        source = b"parse source . . name; 'stat -c %a' name; say arg()\n"
        code, out, err = self.lariat("-i", stdin=source, env={"TMPDIR": tmp})
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out, "600\n0\n")
        self.assertEqual(os.listdir(tmp), [])

        code, _, _ = self.lariat("-i", stdin=b"x = = 1\n", env={"TMPDIR": tmp})
        self.assertNotEqual(code, 0)
        self.assertEqual(os.listdir(tmp), [], "removed after a failing program too")

    def test_named_program_wins_over_stdin(self):
        code, out, _ = self.run_program("say 'named'\n", switches=["-i"], stdin=b"say 'stdin'\n")
        self.assertEqual((code, out), (0, "named\n"))

    def test_unwritable_temporary_directory(self):
        code, out, err = self.lariat("-i", stdin=b"say 1\n", env={"TMPDIR": self.path("missing")})
        self.assertEqual((code, out), (1, ""))
        self.assertEqual(err, "Could not create temporary file for stdin\n%s: could not make a file in %s: "
                         "No such file or directory\n" % (LARIAT, self.path("missing")))


class ArgumentsAndExitCodes(LariatTestCase):
    def test_arguments_are_joined_by_single_blanks(self):
        source = "say arg() '[' || arg(1) || ']' length(arg(1))\n"
        cases = [([], "0 [] 0\n"), (["a", "b", "c"], "1 [a b c] 5\n"), (["  a", "b  "], "1 [  a b  ] 7\n")]
        for args, expected in cases:
            with self.subTest(args=args):
                code, out, _ = self.run_program(source, *args)
                self.assertEqual((code, out), (0, expected))

    def test_exit_codes(self):
        cases = [
            ("exit 5\n", 5),
            ("exit\n", 0),
            ("exit -1\n", 255),
            ("x = = 1\n", 256 - 35),  # a syntax error never ends with 0
            ("call nosuchroutine_\nexit 0\n", None),
        ]
        for source, expected in cases:
            with self.subTest(source=source):
                code, _, _ = self.run_program("options NOEXT_COMMANDS_AS_FUNCS\n" + source)
                if expected is None:
                    self.assertNotEqual(code, 0)
                else:
                    self.assertEqual(code, expected)


class SubcommandEnvironment(LariatTestCase):
    def test_commands_run_by_the_shell_and_rc_is_their_status(self):
        source = ("say address()\n'exit 3'; say rc\n'kill -9 $$'; say rc\n'nosuchcommand_lariat 2>/dev/null'; say rc\n"
                  "'echo hello'; say rc\n")
        code, out, _ = self.run_program("trace off\n" + source)
        self.assertEqual(code, 0)
        self.assertEqual(out, "Lariat\n3\n137\n127\nhello\n0\n")

    def test_a_failing_command_is_no_error_condition(self):
        code, out, _ = self.run_program("signal on error\n'exit 4'\nsay 'no error' rc\nexit\nerror: say 'error'\n")
        self.assertEqual(out, "no error 4\n")

    def test_no_registration_still_gives_constants_and_commands(self):
        source = "trace off\nsay !LARIAT.!DIRSEP !LARIAT.!PATHSEP !LARIAT.!KHSTAT_DEFER\n'exit 2'; say rc\n"
        code, out, _ = self.run_program(source, switches=["-n"])
        self.assertEqual((code, out), (0, "/ : 3\n2\n"))


class Tracing(LariatTestCase):
    CALL = re.compile(r"^\+\+ Call Lariat\(\) from thread (\d+) GlobalData: 0x[0-9a-f]+ GlobalDataNull: 0 "
                      r"GlobalDataDynamic: 0$")

    def test_verbose_traces_the_program_as_a_call(self):
        code, _, err = self.run_program("exit 4\n", switches=["-v"])
        self.assertEqual(code, 4)
        self.assertTrue(err.endswith("\r\n"))
        lines = err.split("\r\n")[:-1]
        self.assertEqual(lines[0], "++")
        thread = self.CALL.match(lines[1]).group(1)
        self.assertEqual(lines[2:], ["++", "++ Exiting Lariat() with 4 from thread " + thread,
                                     "++", "++ Exiting TermRxPackage() with 0 from thread " + thread])

    def test_verbose_traces_a_package_call_and_its_result(self):
        code, _, err = self.run_program("x = CurlEscape('', 'a b',)\n", switches=["-v"])
        self.assertEqual(code, 0)
        lines = err.split("\r\n")
        start = lines.index("++ Exiting Lariat() with 0 from thread " + self.CALL.match(lines[1]).group(1)) - 6
        self.assertEqual(lines[start], "++")
        self.assertRegex(lines[start + 1], r"^\+\+ Call CurlEscape from thread \d+ GlobalData: 0x[0-9a-f]+ "
                                           r"GlobalDataNull: 0 GlobalDataDynamic: 0$")
        self.assertEqual(lines[start + 2:start + 6], ['++   1: "" Length: 0', '++   2: "a b" Length: 3',
                                                    "++ Exit CurlEscape with length: 5: Data: ", "++"])

    def test_internal_lines_only_under_D(self):
        code, _, err = self.run_program("nop\n", switches=["-D"])
        self.assertEqual(code, 0)
        lines = err.split("\r\n")[:-1]
        self.assertTrue(lines)
        for line in lines:
            self.assertRegex(line, r"^>>>> Call \w+\(.*\) from thread \d+ GlobalData: 0x[0-9a-f]+$")
        self.assertIn(">>>> Call RegisterRxSubcom() from thread", err)
        self.assertIn('>>>> Call TermRxPackage("Lariat",0) from thread', err)
        self.assertRegex(err, r">>>> Call RegisterRxInit\(Name: LariatINIT Addr: 0x[0-9a-f]+\) from")
        self.assertIn(">>>> Call LariatInitHandler(ExitNum 9 Subfun 1) from thread", err)

    def test_debug_lines_show_the_constants_being_set(self):
        code, _, err = self.run_program("nop\n", switches=["-d"])
        self.assertEqual(code, 0)
        self.assertIn('*DEBUG* Setting variable "!LARIAT.!DIRSEP" to "/".\r\n'
                      '*DEBUG* NOError Setting variable "!LARIAT.!DIRSEP" to "/". OK.\r\n', err)
        self.assertNotIn("++", err)
        self.assertNotIn(">>>>", err)

    def test_environment_flags_add_to_the_switches(self):
        _, _, err = self.run_program("nop\n", switches=["-dv"], env={"LARIAT_DEBUG": "4"})
        for marker in ("*DEBUG*", "++ Call Lariat()", ">>>> Call "):
            self.assertIn(marker, err)

    def test_trace_file_switch(self):
        code, _, err = self.run_program("nop\n", switches=["-v", "-f", "trace.log"])
        self.assertEqual((code, err), (0, ""))
        with open(self.path("trace.log"), newline="") as f:
            self.assertIn("++ Exiting Lariat() with 0", f.read())

        code, _, err = self.run_program("say 'still runs'\n", switches=["-f", "/nonexistent-dir/t.log"])
        self.assertEqual(code, 0)
        self.assertIn("ERROR: Could not open trace file: /nonexistent-dir/t.log for writing. Defaulting to stderr!\r\n",
                      err)


class OverlongInput(LariatTestCase):
    def test_overlong_switch_texts_are_limits(self):
        long_name = "/tmp/" + "x" * 1000
        code, out, err = self.run_program("say 'ok'\n", switches=["-D", "-P", "p" * 1000, "-f", long_name])
        self.assertEqual((code, out), (0, "ok\n"))
        self.assertIn("ERROR: Could not open trace file: " + long_name, err)
        self.assertFalse(glob.glob("/tmp/" + "x" * 200 + "*"))


if __name__ == "__main__":
    unittest.main()
