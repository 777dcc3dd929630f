"""The example programs of examples/, run against the loopback servers as a user would
run them: each with the arguments it documents, an expected exit code and a check of its
output (and of what reached the servers)."""

import hashlib
import os
import re
import unittest
import uuid

from harness import LARIAT, PACKAGE_VERSION, SOURCE_DIR, LariatTestCase, servers, stored_mail
from plain_regina import run_regina

EXAMPLES = os.path.join(SOURCE_DIR, "examples")
LIBDIR = os.environ.get("LARIAT_LIBDIR", os.path.join(SOURCE_DIR, "build", "lib"))
UNIT = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
SUBJECT = "lariat example " + uuid.uuid4().hex


def setUpModule():
    global INFO
    INFO = servers()


def http(path):
    return INFO["http"]["url"] + path


# Each case: example, runner ("lariat" or "regina"), arguments (a function of the test's
# working directory), and a check that gets the test, the output and the directory.
def check_get(t, out, d):
    t.assertRegex(out, r"Status 200 in [0-9.]+ seconds, 185 bytes of application/octet-stream")
    t.assertIn("5 body lines; the first three:\n   " + UNIT + "\n", out)


def check_get_file(t, out, d):
    t.assertIn("Saved 74 bytes of application/octet-stream to", out)
    with open(os.path.join(d, "page.bin"), "rb") as f:
        t.assertEqual(f.read(), (UNIT + "\n").encode() * 2)


def check_post_fields(t, out, d):
    t.assertIn("Content-Type: application/x-www-form-urlencoded\n", out)
    t.assertTrue(out.endswith("\nname=Ada%20Lovelace&language=REXX&note=1%20%2B%201%20%3D%202\n"), out)


def check_post_form(t, out, d):
    t.assertIn("Content-Type: multipart/form-data; boundary=", out)
    t.assertIn('Content-Disposition: form-data; name="comment"\nContent-Type: text/plain\n\nSent by lariat\n', out)
    t.assertIn('Content-Disposition: form-data; name="upload"; filename="part.txt"\nContent-Type: text/plain\n\n'
               "file contents\n", out)


def check_post_mime(t, out, d):
    t.assertIn('Content-Disposition: form-data; name="comment"\n\nSent by lariat\n', out)
    t.assertIn('Content-Disposition: form-data; name="upload"; filename="example.rexx"\n'
               "Content-Type: text/plain\n\nfile contents\n", out)
    t.assertIn('Content-Disposition: form-data; name="tagged"\nX-Example: mime part header\n\nwith a header\n', out)


def check_https(t, out, d):
    t.assertIn("Status 200 from 127.0.0.1 verify result 0\n", out)
    t.assertRegex(out, r"\n[1-9][0-9]* certificate fields\n")
    t.assertIn("  Subject: CN = 127.0.0.1\n  Issuer: CN = 127.0.0.1\n", out)


def check_cookies(t, out, d):
    t.assertIn("First request: status 200, set 2 cookies\n", out)
    cookie = re.search(r"Second request sent: Cookie: (.*)\n", out).group(1)
    t.assertEqual(sorted(cookie.split("; ")), ["count=12", "extra=by-hand", "flavour=oatmeal"])
    t.assertIn("libcurl holds 3 cookies:\n", out)
    t.assertIn("  flavour=oatmeal for 127.0.0.1/\n", out)


def check_ftp(t, out, d):
    t.assertRegex(out, r"holds \d+ names:\n(  .*\n)*  hello.txt\n")
    t.assertIn("hello.txt: Hello from the loopback FTP server.\n", out)
    with open(os.path.join(EXAMPLES, "ftp.rexx"), "rb") as f:
        source = f.read()
    t.assertIn("Uploaded %d bytes as lariat-example.txt\n" % len(source), out)
    with open(os.path.join(INFO["ftp"]["root"], "lariat-example.txt"), "rb") as f:
        t.assertEqual(f.read(), source)


def check_mail(t, out, d):
    t.assertIn('Sent "%s" to rcpt@example.org\n' % SUBJECT, out)
    mails = stored_mail(INFO, SUBJECT)
    t.assertEqual(len(mails), 1)
    sender, recipients, data = mails[0]
    t.assertEqual((sender, recipients), ("sender@example.org", ["rcpt@example.org"]))
    text = data.decode("latin-1")
    t.assertIn("Subject: %s\r\n" % SUBJECT, text)
    t.assertIn("Content-Type: multipart/mixed; boundary=", text)
    t.assertIn("this mail was sent by a REXX program.", text)
    t.assertIn('filename="cookies.csv"', text)
    t.assertIn("Content-Transfer-Encoding: base64\r\n\r\nbmFtZSxjb3VudA0Kb2F0bWVhbCwxMg0K\r\n", text)


def check_stems(t, out, d):
    t.assertIn("Status 200 after 2 redirects\nGET /redirect/0 HTTP/1.1\n", out)
    t.assertIn("User-Agent: lariat-stems/1.0\n", out)
    t.assertIn("X-Example: set from a stem\n", out)


def check_module(t, out, d):
    t.assertTrue(out.startswith("Loaded lariat " + PACKAGE_VERSION + " libcurl/"), out)
    t.assertIn("Status 200, 3 lines; the first: " + UNIT + "\n", out)


def check_hello(t, out, d):
    t.assertIn("Directory separator: /  Path separator: :\n", out)
    t.assertIn("A command run by the shell, from Linux\nIts return code: 0\n", out)


def check_parallel(t, out, d):
    t.assertRegex(out, r"^3 transfers in [0-9.]+ seconds, 0 failed\n")
    for i, lines in ((1, 1), (2, 2), (3, 3)):
        t.assertIn("%d: status 200, %d lines from %s\n" % (i, lines, http("/bytes?lines=%d" % lines)), out)


def h2_arguments(d):
    port = INFO["nginx"]["https"].rsplit(":", 1)[1]
    return ["https://localhost:%s/bytes?lines=4" % port, INFO["cafile"], "localhost:%s:127.0.0.1:%s" % (port, port)]


def check_http2(t, out, d):
    t.assertRegex(out, r"^HTTP/2 from 127\.0\.0\.1:\d+ status 200\n148 bytes in 4 lines\n")
    t.assertRegex(out, r"connected after \d+ us, TLS done after \d+ us, all done after \d+ us\n")


def check_progress(t, out, d):
    t.assertEqual(out, "Saved 1000000 bytes to page.bin\n")
    with open(os.path.join(d, "page.bin"), "rb") as f:
        t.assertEqual(len(f.read()), 1000000)


def check_progress_bar(t, err):
    """The bar is redrawn in place, its percent only grows and ends at 100, full."""
    t.assertTrue(err.startswith("\r") and err.endswith("\n"), repr(err[:80]))
    drawn = err[1:-1].split("\r")
    percents = [int(line[:3]) for line in drawn]
    t.assertEqual(percents, sorted(set(percents)))
    t.assertEqual(drawn[-1], "100% [" + "#" * 40 + "]")
    for line in drawn:
        t.assertRegex(line, r"^ *\d+% \[#* *\]$")
        t.assertEqual(len(line), 47)


def check_count_lines(t, out, d):
    t.assertEqual(out, "30000 lines, the longest 36 bytes\n30000 lines hold XYZ\n")


UPLOADED_ROWS = b"".join(b"%d,%d,%d\n" % (i, i * i, i * i * i) for i in range(1, 3001))


def check_upload_routine(t, out, d):
    t.assertEqual(out, "Sent %d bytes in 3000 rows; status 201\nThe server answered: stored %d bytes sha256 %s\n"
                  % (len(UPLOADED_ROWS), len(UPLOADED_ROWS), hashlib.sha256(UPLOADED_ROWS).hexdigest()))


def check_urls(t, out, d):
    port = INFO["http"]["url"].rsplit(":", 1)[1]
    query = "name=Ada+Lovelace&note=1+%2b+1+%3d+2&topic=REXX+%26+C"
    t.assertTrue(out.startswith("Scheme http, host 127.0.0.1, port %s, path /echo\nNo query\n" % port), out)
    t.assertIn("Built %s?%s\n" % (http("/echo"), query), out)
    t.assertIn("  ../img/logo.png              http://example.org/docs/img/logo.png\n"
               "  //cdn.example.net/site.css   http://cdn.example.net/site.css\n"
               "  ?page=2                      http://example.org/docs/guide/intro.html?page=2\n"
               "  #usage                       http://example.org/docs/guide/intro.html?lang=en#usage\n", out)
    t.assertIn("  http:next                    refused: LARIAT-23: URL refused by libcurl: CURLUE_BAD_SLASHES", out)
    t.assertTrue(out.endswith("The server received: GET /echo?%s HTTP/1.1\n" % query), out)


def check_rest(t, out, d):
    t.assertEqual(out, 'Status 201\nPOST with Bearer lariat-token\nName: Ada Lovelace - born 1815\nActive\n'
                  '2 notes:\n  wrote the first program\n  called it "a science of operations"\n')


def check_crawl(t, out, d):
    lines = out.splitlines()
    t.assertEqual(lines[-1], "Crawled 40 pages, 21 failed, 0 not fetched")
    t.assertEqual(len(lines[:-1]), len(set(lines[:-1])), "a page fetched twice")
    t.assertEqual(sorted(lines[:-1]), sorted(["200 " + http("/site/%d" % n) for n in range(1, 41)] +
                                             ["404 " + http("/site/%d" % n) for n in [41] + list(range(42, 81, 2))]))


CASES = [
    ("hello.rexx", "lariat", lambda d: [], check_hello),
    ("get.rexx", "lariat", lambda d: [http("/bytes?lines=5")], check_get),
    ("get_file.rexx", "lariat", lambda d: [http("/bytes?lines=2"), "page.bin"], check_get_file),
    ("post_fields.rexx", "lariat", lambda d: [http("/echo")], check_post_fields),
    ("post_form.rexx", "lariat", lambda d: [http("/echo"), "part.txt"], check_post_form),
    ("post_mime.rexx", "lariat", lambda d: [http("/echo"), "part.txt"], check_post_mime),
    ("https_certinfo.rexx", "lariat", lambda d: [INFO["https"]["url"] + "/bytes", INFO["cafile"]], check_https),
    ("cookies.rexx", "lariat", lambda d: [INFO["http"]["url"]], check_cookies),
    ("ftp.rexx", "lariat", lambda d: [INFO["ftp"]["url"] + "/", "%s:%s" % (INFO["user"], INFO["password"])],
     check_ftp),
    ("mail.rexx", "lariat", lambda d: [INFO["smtp"]["url"], "sender@example.org", "rcpt@example.org", SUBJECT],
     check_mail),
    ("setopt_stems.rexx", "lariat", lambda d: [http("/redirect/2")], check_stems),
    ("module.rexx", "regina", lambda d: [http("/bytes?lines=3")], check_module),
    ("http2.rexx", "lariat", h2_arguments, check_http2),
    ("parallel.rexx", "lariat", lambda d: [http("/bytes?lines=%d" % n) for n in (1, 2, 3)], check_parallel),
    ("progress.rexx", "lariat", lambda d: [http("/bytes?n=1000000"), "page.bin"], check_progress),
    ("count_lines.rexx", "lariat", lambda d: [http("/bytes?lines=30000&chunked=1"), "XYZ"], check_count_lines),
    ("upload_routine.rexx", "lariat", lambda d: [http("/upload/example?sha256=1"), "3000"], check_upload_routine),
    ("urls.rexx", "lariat", lambda d: [http("/echo")], check_urls),
    ("rest.rexx", "lariat", lambda d: [http("/json"), "lariat-token"], check_rest),
    ("crawl.rexx", "lariat", lambda d: [http("/site/1")], check_crawl),
]


def indented_block(path, heading):
    """The first indented block of lines after heading in a Markdown file, unindented."""
    with open(os.path.join(SOURCE_DIR, path), encoding="utf-8") as f:
        text = f.read()
    after = text[text.index(heading):]
    block = re.search(r"\n\n((?: {4}.*\n)+)", after).group(1)
    return "".join(line[4:] + "\n" for line in block.splitlines())

# What an example writes to standard error, where it writes anything.
STDERR_CHECKS = {"progress.rexx": check_progress_bar}


class Examples(LariatTestCase):
    def run_example(self, runner, name, args):
        program = os.path.join(EXAMPLES, name)
        if runner == "regina":
            return run_regina(program, *args, libdir=LIBDIR, cwd=self.dir)
        return self.lariat(program, *args)

    def test_every_example_is_run_here(self):
        self.assertEqual(sorted(n for n in os.listdir(EXAMPLES) if n.endswith(".rexx")),
                         sorted(case[0] for case in CASES))

    def test_examples(self):
        self.write("part.txt", "file contents\n")
        for name, runner, args, check in CASES:
            with self.subTest(example=name):
                code, out, err = self.run_example(runner, name, args(self.dir))
                self.assertEqual(code, 0, out + err)
                STDERR_CHECKS.get(name, lambda t, err: t.assertEqual(err, ""))(self, err)
                check(self, out, self.dir)

    def test_rest_example_of_the_readme(self):
        program = indented_block("README.md", "## JSON for REST")
        self.assertEqual(program, indented_block("docs/functions.md", "## JSON"), "the same in both")
        self.write("readme_rest.rexx", program)
        code, out, err = self.lariat(os.path.join(self.dir, "readme_rest.rexx"), http("/json"), "t0ken")
        self.assertEqual((code, err), (0, ""), out + err)
        self.assertEqual(out, "201 Ada Lovelace\nwrote the first program\n")

    def test_usage_without_arguments(self):
        for name, runner, args, check in CASES:
            if not args(self.dir):
                continue
            with self.subTest(example=name):
                code, out, err = self.run_example(runner, name, [])
                self.assertEqual((code, out.split(":")[0]), (2, "Usage"), out + err)


if __name__ == "__main__":
    unittest.main()
