"""The faulty loopback servers themselves, checked with Python's own sockets, so that a
failing REXX case (rexx/faulty_servers.rexx) points at the package, not at its server."""

import socket
import time
import unittest

from harness import servers

UNIT = b"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ\n"


def setUpModule():
    global INFO
    INFO = servers()


def exchange(port, request=b"GET / HTTP/1.1\r\nHost: x\r\n\r\n", limit=16 * 1024 * 1024):
    """Sends request, reads until the server closes; returns the bytes received."""
    with socket.create_connection((INFO["host"], port), timeout=20) as sock:
        sock.sendall(request)
        got = b""
        while len(got) < limit and (chunk := sock.recv(1 << 20)):
            got += chunk
        return got


class Faults(unittest.TestCase):
    def test_huge_header_line(self):
        got = exchange(INFO["http"]["port"], b"GET /huge-header HTTP/1.1\r\nHost: x\r\n\r\n")
        head, body = got.split(b"\r\n\r\n", 1)
        lines = head.split(b"\r\n")
        self.assertEqual(lines[:3], [b"HTTP/1.1 200 OK", b"Content-Type: text/plain", b"Content-Length: 3"])
        self.assertEqual((len(lines), len(lines[3]), lines[3][:16], body), (4, 1 << 20, b"X-Lariat-Huge: h", b"ok\n"))

    def test_broken_chunked_bodies(self):
        for how, tail in [("size", b"zz\r\nnot a chunk\r\n0\r\n\r\n"), ("cut", b"64\r\n" + UNIT[3:13])]:
            with self.subTest(how=how):
                got = exchange(INFO["http"]["port"],
                               b"GET /bad-chunked?after=40&how=%s HTTP/1.1\r\nHost: x\r\n\r\n" % how.encode())
                head, body = got.split(b"\r\n\r\n", 1)
                self.assertIn(b"\r\nTransfer-Encoding: chunked", head)
                self.assertEqual(body, b"28\r\n" + UNIT + UNIT[:3] + b"\r\n" + tail)

    def test_silent_server_accepts_and_never_answers(self):
        with socket.create_connection((INFO["host"], INFO["raw"]["silent"]["port"]), timeout=20) as sock:
            sock.sendall(b"GET / HTTP/1.1\r\nHost: x\r\n\r\n")
            sock.settimeout(1.0)
            with self.assertRaises(socket.timeout):
                sock.recv(1)

    def test_backlog_server_never_completes_a_handshake(self):
        began = time.monotonic()
        with self.assertRaises(socket.timeout):
            socket.create_connection((INFO["host"], INFO["raw"]["backlog"]["port"]), timeout=1.0)
        self.assertGreaterEqual(time.monotonic() - began, 0.9)


if __name__ == "__main__":
    unittest.main()
