"""No trace line shows a secret option's value, a URL's password, or the value of a header
line that carries credentials or cookies (given in a list, or received into a header
stem), whatever the switches."""

import unittest

from harness import LariatTestCase, servers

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


HEADERS_PROGRAM = r"""
parse arg url
h = CurlInit()
hl.0 = 4
hl.1 = 'Authorization: Bearer sekret1'
hl.2 = 'proxy-authorization:Basic sekret2'
hl.3 = 'Cookie: c=sekret3'
hl.4 = 'X-Shown: visible'
call CurlSetopt h, 'HTTPHEADER', 'hl.'
call CurlSetopt h, 'COOKIE', 'k=sekret4'
call CurlSetopt h, 'COOKIELIST', 'Set-Cookie: j=sekret6; Domain=127.0.0.1'
call CurlSetopt h, 'URL', url'/cookies/set?name=sekret5'
call CurlSetopt h, 'HEADERSTEM', 'hs.'
call CurlSetopt h, 'OUTFILE', 'body.out'
call CurlPerform h
do i = 1 to hs.0
  if pos('sekret5', hs.i) > 0 then say 'delivered'
end
exit 0
"""


class Secrets(LariatTestCase):
    def test_secret_header_values_and_cookies(self):
        url = servers()["http"]["url"]
        code, out, err = self.run_program(HEADERS_PROGRAM, url, switches=["-d", "-v", "-D"])
        self.assertEqual((code, out), (0, "delivered\n"), err)
        self.assertIn("Authorization: ********", err)
        self.assertIn("proxy-authorization:********", err)
        self.assertIn("X-Shown: visible", err)
        # the URL that asks the server for the cookie is the program's own text
        self.assertNotIn("sekret", err.replace("/cookies/set?name=sekret5", ""))

    def test_no_trace_line_shows_a_secret(self):
        code, out, err = self.run_program(PROGRAM + "\n", switches=["-d", "-v", "-D"])
        self.assertEqual((code, out), (0, "done\n"))
        self.assertIn("********", err)
        self.assertIn("Call CurlSetopt", err)
        self.assertNotIn("sekret", err)


if __name__ == "__main__":
    unittest.main()
