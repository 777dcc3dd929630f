"""CurlUrlQuery's text as a server reads it: sent as the query of a URL and as a form POST
body, a form decoder gives back the program's names and values, bytes and all."""

import unittest
from urllib.parse import parse_qsl

from harness import LariatTestCase, servers

# The stem's elements: name=value pairs, a name alone, an empty element.
ELEMENTS = [b"name=Ada Lovelace", b"a&b=x=y&z", b"pct%=100%", b"plus+=1 + 1", b"bytes=\xc3\xbc\xff\x01",
            b"empty=", b"alone", b"", b"=only value", b"~-._*!'()=;/?:@,$#[]"]
# What a decoder makes of them: the first "=" splits, the empty element is no pair.
DECODED = [tuple(e.decode("latin-1").partition("=")[::2]) for e in ELEMENTS if e]

PROGRAM = """http = value('LARIAT_HTTP',,'ENVIRONMENT')
%s
q.0 = %d
query = CurlUrlQuery('q.')
h = CurlInit()
call CurlSetopt h, 'URL', http'/echo?'query
call CurlSetopt h, 'OUTFILE', 'get.out'
call CurlPerform h
b.1 = query; b.0 = 1
call CurlSetopt h, 'URL', http'/echo'
call CurlSetopt h, 'HTTPPOSTFIELDS', 'b.'
call CurlSetopt h, 'OUTFILE', 'post.out'
call CurlPerform h
call charout , query
call CurlCleanup h
exit curlerror.intcode \\= 0
"""


def decoded(query):
    return parse_qsl(query.decode("ascii"), keep_blank_values=True, strict_parsing=False, encoding="latin-1")


class Query(LariatTestCase):
    def setUp(self):
        super().setUp()
        servers()

    def test_query_and_form_body_decode_to_the_elements(self):
        elements = "\n".join("q.%d = '%s'x" % (i, e.hex()) for i, e in enumerate(ELEMENTS, 1))
        code, out, err = self.run_program(PROGRAM % (elements, len(ELEMENTS)))
        self.assertEqual((code, err), (0, ""), out)
        query = out.encode("latin-1")
        self.assertRegex(query, rb"^[A-Za-z0-9%&=+._~-]*$", "only unreserved bytes, escapes and separators")
        self.assertEqual(decoded(query), DECODED)
        with open(self.path("get.out"), "rb") as f:
            request_line = f.read().split(b"\r\n", 1)[0]
        self.assertEqual(request_line, b"GET /echo?" + query + b" HTTP/1.1")
        with open(self.path("post.out"), "rb") as f:
            head, _, body = f.read().partition(b"\r\n\r\n")
        self.assertIn(b"\r\nContent-Type: application/x-www-form-urlencoded", head)
        self.assertEqual(body, query)


if __name__ == "__main__":
    unittest.main()
