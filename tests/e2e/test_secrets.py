"""No trace line shows a secret option's value or a URL's password, whatever the switches."""

import unittest

from harness import LariatTestCase

SECRET_OPTIONS = ["PASSWORD", "USERPWD", "PROXYPASSWORD", "PROXYUSERPWD", "KEYPASSWD", "SSLCERTPASSWD",
                  "SSLKEYPASSWD", "TLSAUTHPASSWORD", "XOAUTH2BEARER"]

PROGRAM = "\n".join(
    ["h = CurlInit()"]
    + ["call CurlSetopt h, '%s', 'sekret%d'" % (name, i) for i, name in enumerate(SECRET_OPTIONS)]
    + ["call CurlSetopt h, 'passw', 'sekretA'",
       "call CurlSetopt h, 'URL', 'http://user:sekretB@127.0.0.1:9/path'",
       "call CurlSetopt h, 'PROXY', 'http://user:sekretC@127.0.0.1:9'",
       "n.0 = 2; n.1 = 'PROXYUSERPWD'; n.2 = 'URL'",
       "v.0 = 2; v.1 = 'u:sekretD'; v.2 = 'ftp://a:sekretE@127.0.0.1:9/'",
       "call CurlSetopt h, 'n.', 'v.'",
       "call CurlSetopt h, 'CONNECTTIMEOUT', 2",
       "call CurlPerform h",
       "u = CurlGetinfo(h, 'EFFECTIVE_URL')",
       "say 'done'",
       "exit 0"])


class Secrets(LariatTestCase):
    def test_no_trace_line_shows_a_secret(self):
        code, out, err = self.run_program(PROGRAM + "\n", switches=["-d", "-v", "-D"])
        self.assertEqual((code, out), (0, "done\n"))
        self.assertIn("********", err)
        self.assertIn("Call CurlSetopt", err)
        self.assertNotIn("sekret", err)


if __name__ == "__main__":
    unittest.main()
