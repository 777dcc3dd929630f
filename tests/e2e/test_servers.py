"""The loopback test servers themselves, checked with Python's own clients: every HTTP
endpoint once, HTTPS with the generated certificate, FTP and SMTP."""

import ftplib
import http.client
import http.cookiejar
import io
import os
import smtplib
import socket
import ssl
import time
import unittest
import urllib.error
import urllib.request
import uuid

from harness import LariatTestCase, server_environment, servers, stored_mail

UNIT = b"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"


def setUpModule():
    global INFO
    INFO = servers()


class HTTP(unittest.TestCase):
    def setUp(self):
        self.conn = http.client.HTTPConnection(INFO["host"], INFO["http"]["port"], timeout=20)
        self.addCleanup(self.conn.close)

    def request(self, method, target, body=None, headers=None):
        self.conn.request(method, target, body=body, headers=headers or {},
                          encode_chunked=body is not None and not isinstance(body, bytes))
        response = self.conn.getresponse()
        return response, response.read()

    def test_endpoints_on_one_kept_alive_connection(self):
        long_body = (UNIT + b"\n") * 3000
        cases = [
            # method, target, body, status, expected body (bytes, or a check on it)
            ("GET", "/bytes?n=0", None, 200, b""),
            ("GET", "/bytes?n=5", None, 200, b"01234"),
            ("GET", "/bytes", None, 200, UNIT + b"\n"),
            ("GET", "/bytes?lines=2&line=CRLF", None, 200, (UNIT + b"\r\n") * 2),
            ("GET", "/bytes?lines=1&line=cr", None, 200, UNIT + b"\r"),
            ("GET", "/bytes?n=40&line=NONE", None, 200, UNIT + b"0123"),
            ("GET", "/bytes?lines=1&nul=1", None, 200, b"0123456789\0ABCDEFGHIJKLMNOPQRSTUVWXYZ\n"),
            ("GET", "/bytes?lines=3000", None, 200, long_body),
            ("GET", "/bytes?lines=3000&chunked=1", None, 200, long_body),
            ("GET", "/bytes?line=TAB", None, 400, lambda b: b"line must be" in b),
            ("GET", "/bytes?n=-1", None, 400, lambda b: b"n must be" in b),
            ("GET", "/status/404", None, 404, b"status 404\n"),
            ("GET", "/status/503", None, 503, b"status 503\n"),
            ("GET", "/status/204", None, 204, b""),
            ("GET", "/status/99", None, 400, lambda b: b"status must be" in b),
            ("GET", "/no-such-endpoint", None, 404, b"no such endpoint\n"),
            ("PUT", "/upload/" + self.id(), b"up\0loaded", 201, b"stored 9 bytes\n"),
            ("GET", "/uploaded/" + self.id(), None, 200, b"up\0loaded"),
            ("GET", "/uploaded/never-stored", None, 404, b"nothing uploaded\n"),
            ("GET", "/upload/x", None, 405, b"PUT or POST\n"),
            ("GET", "/slow?seconds=0.2", None, 200, b"slept 0.2\n"),
        ]
        port = None
        for method, target, body, status, expected in cases:
            with self.subTest(method=method, target=target):
                response, got = self.request(method, target, body)
                self.assertEqual(response.status, status)
                if callable(expected):
                    self.assertTrue(expected(got), got)
                else:
                    self.assertEqual(got, expected)
                self.assertEqual(self.conn.sock.getsockname()[1], port or self.conn.sock.getsockname()[1],
                                 "the connection was kept alive")
                port = self.conn.sock.getsockname()[1]

    def test_head_sends_length_without_body(self):
        response, got = self.request("HEAD", "/bytes?n=10")
        self.assertEqual((response.status, response.getheader("Content-Length"), got), (200, "10", b""))

    def test_echo_shows_the_request_as_sent(self):
        cases = [
            ("POST", b"one\0two\r\nthree", {"X-Custom": "a value", "User-Agent": "lariat-test/1",
                                            "Cookie": "k=v; k2=v2"}),
            ("FROB", b"", {"X-Custom": "custom method"}),
            ("POST", iter([b"chunk\0one,", b"chunk two"]), {"Transfer-Encoding": "chunked"}),
        ]
        for method, body, headers in cases:
            with self.subTest(method=method, headers=headers):
                response, got = self.request(method, "/echo?q=1", body, headers)
                self.assertEqual(response.status, 200)
                self.assertEqual(response.getheader("Content-Type"), "text/plain")
                head, sent = got.split(b"\r\n\r\n", 1)
                lines = head.split(b"\r\n")
                self.assertEqual(lines[0], b"%s /echo?q=1 HTTP/1.1" % method.encode())
                for name, value in headers.items():
                    self.assertIn(b"%s: %s" % (name.encode(), value.encode()), lines[1:])
                self.assertEqual(sent, body if isinstance(body, bytes) else b"chunk\0one,chunk two")

    def test_redirects(self):
        for target, hops, code in [("/redirect/3", 3, 302), ("/redirect/0", 0, None),
                                   ("/redirect/2?code=307", 2, 307)]:
            with self.subTest(target=target):
                seen = 0
                response, got = self.request("GET", target)
                while response.status in (301, 302, 303, 307, 308) and seen < 10:
                    self.assertEqual(response.status, code)
                    seen += 1
                    response, got = self.request("GET", response.getheader("Location"))
                self.assertEqual((seen, response.status), (hops, 200))
                self.assertTrue(got.startswith(b"GET /redirect/0"), got)
        response, _ = self.request("GET", "/redirect-loop")
        self.assertEqual((response.status, response.getheader("Location")), (302, "/redirect-loop"))

    def test_basic_and_digest_accept_only_the_password(self):
        url = INFO["http"]["url"]
        for kind, handler_class in [("basic", urllib.request.HTTPBasicAuthHandler),
                                    ("digest", urllib.request.HTTPDigestAuthHandler)]:
            for password, status in [(INFO["password"], 200), ("wrong", 401)]:
                with self.subTest(kind=kind, password=password):
                    passwords = urllib.request.HTTPPasswordMgrWithDefaultRealm()
                    passwords.add_password(None, url, INFO["user"], password)
                    opener = urllib.request.build_opener(handler_class(passwords))
                    try:
                        with opener.open(url + "/" + kind, timeout=20) as r:
                            got = (r.status, r.read())
                    except urllib.error.HTTPError as e:
                        got = (e.code, b"")
                        self.assertIn(kind.capitalize(), e.headers["WWW-Authenticate"])
                    self.assertEqual(got[0], status)
                    if status == 200:
                        self.assertEqual(got[1], b"authenticated lariat\n")

    def test_digest_refuses_a_replayed_answer(self):
        url = INFO["http"]["url"] + "/digest"
        sent = []

        class Recording(urllib.request.HTTPDigestAuthHandler):
            def retry_http_digest_auth(self, req, auth):
                result = super().retry_http_digest_auth(req, auth)
                sent.append(req.get_header("Authorization") or req.unredirected_hdrs.get("Authorization"))
                return result

        passwords = urllib.request.HTTPPasswordMgrWithDefaultRealm()
        passwords.add_password(None, url, INFO["user"], INFO["password"])
        with urllib.request.build_opener(Recording(passwords)).open(url, timeout=20) as r:
            self.assertEqual(r.status, 200)
        self.assertTrue(sent[0].startswith("Digest "))
        response, _ = self.request("GET", "/digest", headers={"Authorization": sent[0]})
        self.assertEqual(response.status, 401)

    def test_cookies_round_trip(self):
        jar = http.cookiejar.CookieJar()
        opener = urllib.request.build_opener(urllib.request.HTTPCookieProcessor(jar))
        with opener.open(INFO["http"]["url"] + "/cookies/set?a=1&b=two", timeout=20) as r:
            self.assertEqual(r.headers.get_all("Set-Cookie"), ["a=1; Path=/", "b=two; Path=/"])
        with opener.open(INFO["http"]["url"] + "/cookies", timeout=20) as r:
            self.assertEqual(r.read(), b"a=1; b=two")
        response, got = self.request("GET", "/cookies")
        self.assertEqual(got, b"")

    def test_fixed_headers(self):
        response, _ = self.request("GET", "/headers")
        self.assertEqual(response.getheader("X-Lariat-One"), "first")
        self.assertEqual(response.getheader("X-Lariat-Two"), "second value")
        self.assertEqual(response.msg.get_all("X-Lariat-Repeat"), ["a", "b"])

    def test_drop_cuts_the_body_short(self):
        self.conn.request("GET", "/drop?after=100")
        response = self.conn.getresponse()
        self.assertEqual(response.getheader("Content-Length"), "1100")
        with self.assertRaises(http.client.IncompleteRead) as caught:
            response.read()
        self.assertEqual(caught.exception.partial, ((UNIT + b"\n") * 3)[:100])

    def test_slow_waits_and_is_bounded(self):
        began = time.monotonic()
        response, got = self.request("GET", "/slow?seconds=1")
        self.assertGreaterEqual(time.monotonic() - began, 1.0)
        self.assertEqual(got, b"slept 1\n")
        began = time.monotonic()
        response, got = self.request("GET", "/slow?seconds=3600")
        self.assertLess(time.monotonic() - began, 15)
        self.assertEqual(got, b"slept 10\n")

    def test_garbage_server_answers_no_http(self):
        conn = http.client.HTTPConnection(INFO["host"], INFO["raw"]["garbage"]["port"], timeout=20)
        self.addCleanup(conn.close)
        conn.request("GET", "/")
        with self.assertRaises(http.client.BadStatusLine):
            conn.getresponse()


class HTTPS(unittest.TestCase):
    def connect(self, context, name):
        sock = socket.create_connection((INFO["host"], INFO["https"]["port"]), timeout=20)
        return context.wrap_socket(sock, server_hostname=name)

    def test_the_generated_certificate_verifies_for_both_names(self):
        context = ssl.create_default_context(cafile=INFO["cafile"])
        for name in ["127.0.0.1", "localhost"]:
            with self.subTest(name=name), self.connect(context, name) as tls:
                tls.sendall(b"GET /bytes?n=5 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
                reply = b""
                while chunk := tls.recv(65536):
                    reply += chunk
                self.assertTrue(reply.startswith(b"HTTP/1.1 200"), reply)
                self.assertTrue(reply.endswith(b"\r\n\r\n01234"), reply)

    def test_the_app_is_the_same_and_unknown_certificates_fail(self):
        context = ssl.create_default_context(cafile=INFO["cafile"])
        conn = http.client.HTTPSConnection(INFO["host"], INFO["https"]["port"], context=context, timeout=20)
        self.addCleanup(conn.close)
        conn.request("POST", "/echo", body=b"a\0b", headers={"X-Custom": "tls"})
        got = conn.getresponse().read()
        self.assertIn(b"\r\nX-Custom: tls\r\n", got)
        self.assertTrue(got.endswith(b"\r\n\r\na\0b"))
        with self.assertRaises(ssl.SSLCertVerificationError):
            self.connect(ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT), "127.0.0.1")


class FTP(unittest.TestCase):
    def login(self, user="anonymous", password="lariat@example.invalid"):
        ftp = ftplib.FTP(timeout=20)
        ftp.connect(INFO["host"], INFO["ftp"]["port"])
        self.addCleanup(ftp.close)
        ftp.login(user, password)
        return ftp

    def test_users_list_download_and_upload(self):
        root = INFO["ftp"]["root"]
        for user, password in [("anonymous", "guest@example.invalid"), (INFO["user"], INFO["password"])]:
            with self.subTest(user=user):
                ftp = self.login(user, password)
                self.assertIn("227 Entering passive mode (127,0,0,1,", ftp.sendcmd("PASV"))
                self.assertTrue({"hello.txt", "bytes.bin", "sub"} <= set(ftp.nlst()))
                self.assertEqual(ftp.nlst("sub"), ["inner.txt"])
                for name in ["hello.txt", "bytes.bin", "sub/inner.txt", "empty.txt"]:
                    got = []
                    ftp.retrbinary("RETR " + name, got.append)
                    with open(os.path.join(root, name), "rb") as f:
                        self.assertEqual(b"".join(got), f.read(), name)
                name = "up-%s.bin" % uuid.uuid4().hex
                data = b"up\0load\r\n" * 1000
                ftp.storbinary("STOR " + name, io.BytesIO(data))
                with open(os.path.join(root, name), "rb") as f:
                    self.assertEqual(f.read(), data)
                ftp.delete(name)
                ftp.quit()

    def test_wrong_password_is_refused(self):
        with self.assertRaises(ftplib.error_perm) as caught:
            self.login(INFO["user"], "wrong")
        self.assertTrue(str(caught.exception).startswith("530"))


class SMTP(unittest.TestCase):
    def test_messages_are_stored_with_their_envelope(self):
        marker = uuid.uuid4().hex
        message = ("Subject: %s\r\n\r\nfirst line\r\n.leading dot\r\nlast line\r\n" % marker).encode()
        with smtplib.SMTP(INFO["host"], INFO["smtp"]["port"], local_hostname="localhost", timeout=20) as s:
            refused = s.sendmail("from@example.invalid", ["one@example.invalid", "two@example.invalid"], message)
        self.assertEqual(refused, {})
        self.assertEqual(stored_mail(INFO, marker),
                         [("from@example.invalid", ["one@example.invalid", "two@example.invalid"], message)])


class RexxPrograms(LariatTestCase):
    def test_a_program_gets_the_servers_from_its_environment(self):
        env = server_environment(INFO)
        code, out, err = self.run_program("say value('LARIAT_HTTP',,'ENVIRONMENT')\n"
                                          "say value('LARIAT_CAFILE',,'ENVIRONMENT')\n")
        self.assertEqual((code, out, err), (0, env["LARIAT_HTTP"] + "\n" + env["LARIAT_CAFILE"] + "\n", ""))
        self.assertEqual(env["LARIAT_HTTP"], "http://127.0.0.1:%d" % INFO["http"]["port"])


if __name__ == "__main__":
    unittest.main()
