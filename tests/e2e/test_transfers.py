"""Transfers seen from outside the program: the data callbacks' trace lines, CurlGetinfo's
deprecation warning, where a body goes once its stem setting is consumed, and mail sent
over SMTP from an input stem."""

import os
import re
import subprocess
import time
import unittest

from harness import LARIAT, TIMEOUT, LariatTestCase, clean_environment, servers, stored_mail

START = "http = value('LARIAT_HTTP',,'ENVIRONMENT')\nh = CurlInit()\n"
UNIT = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ\n"


def program(*lines):
    return START + "\n".join(lines) + "\ncall CurlCleanup h\nexit 0\n"


class Transfers(LariatTestCase):
    def setUp(self):
        super().setUp()
        self.info = servers()

    def test_http_code_warns_and_answers_as_response_code(self):
        code, out, err = self.run_program(program(
            "call CurlSetopt h, 'URL', http'/status/201'",
            "call CurlSetopt h, 'OUTSTEM', 'body.'",
            "call CurlPerform h",
            "say CurlGetinfo(h, 'HTTP_CODE') CurlGetinfo(h, 'RESPONSE_CODE')"))
        self.assertEqual((code, out, err), (0, "201 201\n", 'WARNING: The info option "HTTP_CODE" is deprecated.'
                                                            ' Use info option "RESPONSE_CODE" instead.\n'))

    def test_input_stem_larger_than_a_read_is_handed_over_in_pieces(self):
        code, out, err = self.run_program(program(
            "s.0 = 2000",
            "do i = 1 to s.0; s.i = copies('x', 99); end",
            "call CurlSetopt h, 'URL', http'/upload/pieces'",
            "call CurlSetopt h, 'UPLOAD', 1",
            "call CurlSetopt h, 'INSTEM', 's.', '0a'x",
            "call CurlSetopt h, 'OUTSTEM', 'body.'",
            "call CurlPerform h",
            "say curlerror.curlcode body.1"), switches=["-D"])
        self.assertEqual((code, out), (0, "0 stored 200000 bytes\n"), err)
        calls = [tuple(map(int, m)) for m in re.findall(
            r">>>> Call stem_read_function\(Requested size: (\d+) Remaining: (\d+) Returning count: (\d+)\)", err)]
        self.assertGreater(len(calls), 1)
        remaining = 200000
        for requested, left, returned in calls:
            self.assertEqual((left, returned), (remaining, min(requested, remaining)))
            remaining -= returned
        self.assertEqual(remaining, 0)
        after = err[err.rindex("Returning count:"):]
        self.assertIn(">>>> Call stem_read_function(Complete!)", after)

    def test_directory_as_input_file_traces_no_size(self):
        code, out, err = self.run_program(program(
            "call CurlSetopt h, 'INFILE', '.'",
            "say curlerror.intcode"), switches=["-D"])
        self.assertEqual((code, out), (0, "-6\n"), err)
        self.assertIn(">>>> Call get_file_size(Size of file: . is: -1)", err)

    def test_transfer_files_are_closed_after_the_transfer_and_the_error_file_at_cleanup(self):
        self.write("prog.rexx", program(
            "call CurlSetopt h, 'URL', http'/bytes?lines=2'",
            "call CurlSetopt h, 'OUTFILE', 'body.txt'",
            "call CurlSetopt h, 'HEADERFILE', 'head.txt'",
            "call CurlSetopt h, 'ERRFILE', 'verbose.txt'",
            "call CurlSetopt h, 'VERBOSE', 1",
            "say 'set'; call linein",
            "call CurlPerform h",
            "say 'performed' curlerror.curlcode; call linein",
            "call CurlCleanup h",
            "say 'cleaned'; call linein"))
        with subprocess.Popen([LARIAT, "prog.rexx"], cwd=self.dir, env=clean_environment(), stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE) as proc:
            try:
                seen = []
                for _ in range(3):
                    seen.append((proc.stdout.readline().decode().strip(), self.open_files(proc.pid)))
                    proc.stdin.write(b"\n")
                    proc.stdin.flush()
                self.assertEqual(proc.wait(TIMEOUT), 0, proc.stderr.read().decode())
            finally:
                if proc.poll() is None:
                    proc.kill()
        self.assertEqual(seen, [("set", ["body.txt", "head.txt", "verbose.txt"]),
                                ("performed 0", ["verbose.txt"]), ("cleaned", [])])

    def open_files(self, pid):
        names = []
        for fd in os.listdir("/proc/%d/fd" % pid):
            try:
                target = os.readlink("/proc/%d/fd/%s" % (pid, fd))
            except OSError:
                continue
            if os.path.dirname(target) == os.path.realpath(self.dir):
                names.append(os.path.basename(target))
        return sorted(names)

    def test_consumed_stem_settings_leave_the_next_body_to_libcurl(self):
        # The second transfer's body goes where libcurl writes by default; the stems keep
        # what the first transfer delivered.
        code, out, err = self.run_program(program(
            "call CurlSetopt h, 'URL', http'/bytes?lines=2'",
            "call CurlSetopt h, 'OUTSTEM', 'body.'",
            "call CurlSetopt h, 'HEADERSTEM', 'head.'",
            "call CurlPerform h",
            "call CurlSetopt h, 'URL', http'/bytes?lines=1'",
            "call CurlPerform h",
            "say curlerror.curlcode body.0 head.0 head.1"))
        self.assertEqual((code, out, err), (0, UNIT + "0 2 6 HTTP/1.1 200 OK\n", ""))

    def test_empty_input_file_after_an_input_stem_reads_standard_input(self):
        code, out, err = self.run_program(program(
            "s.0 = 1; s.1 = 'abc'",
            "call CurlSetopt h, 'INSTEM', 's.'",
            "call CurlSetopt h, 'INFILE', ''",
            "call CurlSetopt h, 'URL', http'/echo'",
            "call CurlSetopt h, 'HTTPPOST', 1",
            "call CurlSetopt h, 'OUTSTEM', 'body.'",
            "call CurlPerform h",
            "n = body.0",
            "say curlerror.curlcode body.n"), stdin=b"xyz")
        self.assertEqual((code, out, err), (0, "0 xyz\n", ""))

    def test_mail_goes_out_with_its_envelope_and_the_input_stem(self):
        marker = "issue-mail-%d" % time.time_ns()
        code, out, err = self.run_program(program(
            "crlf = '0d0a'x",
            "m.0 = 4",
            "m.1 = 'Subject: %s'" % marker,
            "m.2 = ''",
            "m.3 = 'first line'",
            "m.4 = 'second line'",
            "r.0 = 2; r.1 = '<one@example.test>'; r.2 = '<two@example.test>'",
            "call CurlSetopt h, 'URL', value('LARIAT_SMTP',,'ENVIRONMENT')",
            "call CurlSetopt h, 'MAILFROM', '<sender@example.test>'",
            "call CurlSetopt h, 'MAILRCPT', 'r.'",
            "call CurlSetopt h, 'UPLOAD', 1",
            "call CurlSetopt h, 'INSTEM', 'm.', crlf",
            "call CurlPerform h",
            "say curlerror.curlcode"))
        self.assertEqual((code, out), (0, "0\n"), err)
        self.assertEqual(stored_mail(self.info, marker), [
            ("sender@example.test", ["one@example.test", "two@example.test"],
             ("Subject: %s\r\n\r\nfirst line\r\nsecond line\r\n" % marker).encode())])


if __name__ == "__main__":
    unittest.main()
