"""CurlSetopt's trace lines, its deprecation warnings on standard error, and secrets
masked in every trace line."""

import unittest

from harness import LariatTestCase


def program(*calls):
    """A program that sets each option (a tuple of option name and values) on one handle."""
    lines = ["h = CurlInit()"]
    for option, *values in calls:
        lines.append("call CurlSetopt h, " + ", ".join(repr(v) for v in (option, *values)))
    return "\n".join(lines + ["call CurlCleanup h", "say 'done'", "exit 0", ""])


class Warnings(LariatTestCase):
    def test_warnings_are_plain_lines_on_standard_error_whatever_the_flags(self):
        cases = [
            (("HTTPAUTH", "BASIC"), ""),
            (("ENCODING", "gzip"),
             'WARNING: The option "ENCODING" is deprecated. Use option "ACCEPTENCODING" instead.\n'),
            (("PO", "POST_301"), 'WARNING: The option "POST301" is deprecated. Use option "POSTREDIR" instead.\n'),
            (("HTTPAUTH", "BASIC", "AUTH_NTLM"),
             'WARNING: The sub-option "AUTH_NTLM" is deprecated. Use sub-option "NTLM" instead.\n'),
            (("FTPSSL", "ALL"), 'WARNING: The option "FTPSSL" is deprecated. Use option "USESSL" instead.\n'),
            # libcurl's aliases name libcurl's current name; its names of rows warn nothing.
            (("CURLOPT_ENCODING", "gzip"),
             'WARNING: The option "ENCODING" is deprecated. Use option "ACCEPT_ENCODING" instead.\n'),
            (("curlopt_accept_encoding", "gzip"), ""),
            (("CURLOPT_USE_SSL", "ALL"), ""),
            # Named values of libcurl's options are no numbers that failed.
            (("PROXY_SSL_OPTIONS", "NO_REVOKE"), ""),
            (("SOCKS5_AUTH", "BASIC"), ""),
        ]
        for call, warning in cases:
            with self.subTest(call=call):
                code, out, err = self.run_program(program(call))
                self.assertEqual((code, out, err), (0, "done\n", warning))


class DetailLines(LariatTestCase):
    def test_values_as_set_are_traced_under_v(self):
        cases = [
            (("HTTPAUTH", "BASIC", "DIGEST"), "Setting BITMAP value: 3"),
            (("HTTPAUTH", "ANY"), "Setting BITMAP value: ffffffef"),
            (("SSHAUTHTYPES", "AUTH_ANY"), "Setting BITMAP value: ffffffff"),
            (("TIMEOUT", "30"), "Setting LONG value: 30"),
            (("TIMEOUT", "4294967297"), "Setting LONG value: 1"),
            (("MAXFILESIZE", "5000000000"), "Setting LONGLONG value: 5000000000"),
            (("RESUMEFROM", "-1"), "Setting LONGLONG value: -1"),
            # libcurl's names: a row's own trace, or that of libcurl's type.
            (("CURLOPT_TIMEOUT", "5"), "Setting LONG value: 5"),
            (("CURLOPT_MAXFILESIZE_LARGE", "7"), "Setting LONGLONG value: 7"),
            (("MAXAGE_CONN", "30"), "Setting LONG value: 30"),
            (("POSTFIELDSIZE_LARGE", "5000000000"), "Setting LONGLONG value: 5000000000"),
            (("PROXY_SSL_OPTIONS", "ALLOW_BEAST", "NO_REVOKE"), "Setting BITMAP value: 3"),
        ]
        for call, line in cases:
            with self.subTest(call=call):
                code, out, err = self.run_program(program(call), switches=["-v"])
                self.assertEqual((code, out), (0, "done\n"), err)
                self.assertIn(">> Call CurlSetopt(>> " + line + ")\r\n", err)

    def test_nothing_is_traced_without_v(self):
        code, out, err = self.run_program(program(("TIMEOUT", "30"), ("HTTPAUTH", "ANY")))
        self.assertEqual((code, out, err), (0, "done\n", ""))


class Secrets(LariatTestCase):
    SECRET = "hunter2"

    def test_secret_values_never_reach_the_trace(self):
        s = self.SECRET
        cases = [
            (("PASSWORD", s), ['"********" Length: 8']),
            (("passw", s), ['"********" Length: 8']),
            (("USERPWD", "bob:" + s), ['"********" Length: 8']),
            (("SSLKEYPASSWD", s + s + s), ['"********" Length: 8']),
            (("XOAUTH2BEARER", s), ['"********" Length: 8']),
            (("URL", "http://bob:" + s + "@127.0.0.1/x"), ['"http://bob:********@127.0.0.1/x"']),
            (("PROXY", "socks5h://u:" + s + "@proxy:1080"), ['"socks5h://u:********@proxy:1080"']),
            (("REFERER", "https://a:b@c/ and ftp://d:" + s + "@e/"), ['"https://a:********@c/ and ftp://d:********@e/"']),
            (("URL", "http://bob@127.0.0.1/" + s), ['"http://bob@127.0.0.1/' + s + '"']),
            # Secrets set by libcurl's names.
            (("CURLOPT_USERPWD", "bob:" + s), ['"********" Length: 8']),
            (("PROXY_KEYPASSWD", s), ['"********" Length: 8']),
            (("proxy_tlsauth_password", s), ['"********" Length: 8']),
            (("SSLKEY_BLOB", s), ['"********" Length: 8']),
            (("PROXY_SSLKEY_BLOB", s), ['"********" Length: 8']),
        ]
        for call, shown in cases:
            with self.subTest(call=call):
                code, out, err = self.run_program(program(call), switches=["-d", "-v", "-D"])
                self.assertEqual((code, out), (0, "done\n"), err)
                for text in shown:
                    self.assertIn(text, err)
                if "@127.0.0.1/" + s not in call[1]:
                    self.assertNotIn(s, err)


if __name__ == "__main__":
    unittest.main()
