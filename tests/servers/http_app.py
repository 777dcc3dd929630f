"""The HTTP/1.1 application of the loopback test servers, served over HTTP and HTTPS alike.

Each endpoint shows one behaviour. ROUTES maps the first path segment to its handler; a
handler gets the Request and answers through it. Add an endpoint by adding a row.
"""

import base64
import gzip
import hashlib
import http.server
import json
import secrets
import socket
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse

USER = "lariat"
PASSWORD = "secret"
REALM = "lariat"

MAX_BODY = 64 * 1024 * 1024       # request bodies beyond this are refused (413)
MAX_BYTES = 64 * 1024 * 1024      # the largest /bytes body
MAX_SLOW = 10.0                   # /slow never waits longer than this
MAX_HEADER_LINE = 8 * 1024 * 1024 # the longest /huge-header line
MAX_REDIRECTS = 100
IDLE_TIMEOUT = 60                 # an idle keep-alive connection is closed after this

# /bytes: the body is a repetition of one unit; a test recomputes it from the same rule.
BYTES_TEXT = b"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
LINE_ENDS = {"LF": b"\n", "CRLF": b"\r\n", "CR": b"\r", "NONE": b""}


def bytes_unit(line="LF", nul=False):
    """One unit of a /bytes body: the digits, a NUL byte when asked, the letters, the line end."""
    return BYTES_TEXT[:10] + (b"\0" if nul else b"") + BYTES_TEXT[10:] + LINE_ENDS[line]


class BadRequest(Exception):
    pass


class Request:
    """What a handler sees: the parsed request and the means to answer it."""

    def __init__(self, handler, body):
        self.handler = handler
        self.method = handler.command
        self.target = handler.path
        parts = urllib.parse.urlsplit(handler.path)
        self.path = parts.path
        self.query = dict(urllib.parse.parse_qsl(parts.query, keep_blank_values=True))
        self.query_pairs = urllib.parse.parse_qsl(parts.query, keep_blank_values=True)
        segments = self.path.lstrip("/").split("/", 1)
        self.route = segments[0]
        self.rest = segments[1] if len(segments) > 1 else ""
        self.headers = handler.headers
        self.body = body

    def raw_head(self):
        """The request line and header lines as they arrived (header bytes are latin-1)."""
        lines = [self.handler.requestline]
        lines += ["%s: %s" % (name, value) for name, value in self.headers.raw_items()]
        return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1")

    def int_arg(self, name, default, low, high):
        text = self.query.get(name)
        if text is None:
            return default
        try:
            value = int(text)
        except ValueError:
            raise BadRequest("%s must be an integer" % name)
        if not low <= value <= high:
            raise BadRequest("%s must be in %d..%d" % (name, low, high))
        return value

    def send(self, status, body=b"", content_type="text/plain", headers=(), length=None):
        """Answers with a complete body (none for HEAD); length overrides Content-Length."""
        h = self.handler
        h.send_response(status)
        if content_type:
            h.send_header("Content-Type", content_type)
        for name, value in headers:
            h.send_header(name, value)
        h.send_header("Content-Length", str(len(body) if length is None else length))
        h.end_headers()
        if self.method != "HEAD":
            h.wfile.write(body)

    def send_chunked(self, status, pieces, content_type="application/octet-stream"):
        h = self.handler
        h.send_response(status)
        h.send_header("Content-Type", content_type)
        h.send_header("Transfer-Encoding", "chunked")
        h.end_headers()
        if self.method == "HEAD":
            return
        for piece in pieces:
            if piece:
                h.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
        h.wfile.write(b"0\r\n\r\n")


# ---- endpoints ----

def echo(req):
    """The request as received: request line, headers, empty line, body bytes."""
    req.send(200, req.raw_head() + req.body)


def json_echo(req):
    """A REST service's answer, pretty-printed over several lines: the request as a JSON
    object (method, path, the Authorization and Content-Type headers) with the body, which
    must be JSON, as "json" (null for none). A POST is answered 201."""
    try:
        body = json.loads(req.body) if req.body else None
    except ValueError:
        raise BadRequest("the body is not JSON")
    reply = {"method": req.method, "path": req.path, "authorization": req.headers.get("Authorization"),
             "content_type": req.headers.get("Content-Type"), "json": body}
    text = json.dumps(reply, indent=2, ensure_ascii=False) + "\n"
    req.send(201 if req.method == "POST" else 200, text.encode(), "application/json")


def fixed_bytes(req):
    """/bytes?n=N | lines=K, line=LF|CRLF|CR|NONE, nul=1, chunked=1, gzip=1: a recomputable body.

    The body is the unit of bytes_unit() repeated: K whole units, or its first N bytes
    (n wins; n=0 is the empty body). Without either, one unit. With gzip=1 it is sent
    compressed (Content-Encoding: gzip, the compressed length announced)."""
    line = req.query.get("line", "LF").upper()
    if line not in LINE_ENDS:
        raise BadRequest("line must be one of " + ", ".join(LINE_ENDS))
    unit = bytes_unit(line, req.query.get("nul") == "1")
    lines = req.int_arg("lines", 1, 0, MAX_BYTES // len(unit))
    n = req.int_arg("n", len(unit) * lines, 0, MAX_BYTES)
    block = unit * max(1, 65536 // len(unit))

    def pieces():
        left = n
        while left > 0:
            piece = block[:left]
            left -= len(piece)
            yield piece

    if req.query.get("gzip") == "1":
        req.send(200, gzip.compress(b"".join(pieces())), "application/octet-stream",
                 headers=[("Content-Encoding", "gzip")])
        return
    if req.query.get("chunked") == "1":
        req.send_chunked(200, pieces())
        return
    h = req.handler
    h.send_response(200)
    h.send_header("Content-Type", "application/octet-stream")
    h.send_header("Content-Length", str(n))
    h.end_headers()
    if req.method != "HEAD":
        for piece in pieces():
            h.wfile.write(piece)


def drip(req):
    """/drip?pieces=N&delay=MS: a chunked body of N units of /bytes, MS milliseconds apart."""
    pieces = req.int_arg("pieces", 5, 1, 1000)
    delay = req.int_arg("delay", 50, 0, 1000) / 1000.0

    def units():
        for i in range(pieces):
            if i:
                req.handler.wfile.flush()
                time.sleep(delay)
            yield bytes_unit()

    req.send_chunked(200, units())


REDIRECT_CODES = (301, 302, 303, 307, 308)


def redirect(req):
    """/redirect/N?code=C: N redirects (each to /redirect/N-1), then /redirect/0 echoes."""
    try:
        n = int(req.rest or "0")
    except ValueError:
        raise BadRequest("redirect count must be an integer")
    if not 0 <= n <= MAX_REDIRECTS:
        raise BadRequest("redirect count must be in 0..%d" % MAX_REDIRECTS)
    if n == 0:
        echo(req)
        return
    code = req.int_arg("code", 302, 300, 399)
    if code not in REDIRECT_CODES:
        raise BadRequest("code must be one of %s" % (REDIRECT_CODES,))
    query = "?code=%d" % code if "code" in req.query else ""
    req.send(code, b"redirect\n", headers=[("Location", "/redirect/%d%s" % (n - 1, query))])


def redirect_loop(req):
    req.send(302, b"loop\n", headers=[("Location", "/redirect-loop")])


def basic(req):
    expected = "Basic " + base64.b64encode(("%s:%s" % (USER, PASSWORD)).encode()).decode()
    if req.headers.get("Authorization") == expected:
        req.send(200, b"authenticated %s\n" % USER.encode())
    else:
        req.send(401, b"authentication required\n",
                 headers=[("WWW-Authenticate", 'Basic realm="%s"' % REALM)])


class DigestNonces:
    """Nonces this server issued (the newest few hundred), each with the counts it has seen."""

    LIMIT = 512

    def __init__(self):
        self._lock = threading.Lock()
        self._issued = {}

    def issue(self):
        nonce = secrets.token_hex(16)
        with self._lock:
            if len(self._issued) >= self.LIMIT:
                self._issued.pop(next(iter(self._issued)))
            self._issued[nonce] = set()
        return nonce

    def accept(self, nonce, nc):
        """True for a nonce we issued with a count not used before (no replays)."""
        with self._lock:
            seen = self._issued.get(nonce)
            if seen is None or nc in seen:
                return False
            seen.add(nc)
            return True


NONCES = DigestNonces()


def parse_auth_params(text):
    """The name=value list of an Authorization header (values quoted or bare)."""
    params, i, n = {}, 0, len(text)
    while i < n:
        while i < n and text[i] in " ,":
            i += 1
        eq = text.find("=", i)
        if eq < 0:
            break
        name = text[i:eq].strip().lower()
        i = eq + 1
        if i < n and text[i] == '"':
            i += 1
            value = []
            while i < n and text[i] != '"':
                if text[i] == "\\" and i + 1 < n:
                    i += 1
                value.append(text[i])
                i += 1
            i += 1
            params[name] = "".join(value)
        else:
            end = text.find(",", i)
            end = n if end < 0 else end
            params[name] = text[i:end].strip()
            i = end
    return params


def md5_hex(text):
    return hashlib.md5(text.encode("latin-1")).hexdigest()


def digest_valid(req):
    auth = req.headers.get("Authorization", "")
    if not auth.lower().startswith("digest "):
        return False
    p = parse_auth_params(auth[7:])
    if p.get("username") != USER or p.get("realm") != REALM or p.get("uri") != req.target:
        return False
    if p.get("algorithm", "MD5").upper() != "MD5" or p.get("qop") != "auth":
        return False
    if not all(p.get(k) for k in ("nonce", "nc", "cnonce", "response")):
        return False
    ha1 = md5_hex("%s:%s:%s" % (USER, REALM, PASSWORD))
    ha2 = md5_hex("%s:%s" % (req.method, p["uri"]))
    expected = md5_hex(":".join([ha1, p["nonce"], p["nc"], p["cnonce"], "auth", ha2]))
    return secrets.compare_digest(expected, p["response"].lower()) and NONCES.accept(p["nonce"], p["nc"])


def digest(req):
    """Digest access authentication, MD5 with qop=auth."""
    if digest_valid(req):
        req.send(200, b"authenticated %s\n" % USER.encode())
        return
    challenge = 'Digest realm="%s", qop="auth", algorithm=MD5, nonce="%s", opaque="%s"' % (
        REALM, NONCES.issue(), "0" * 8)
    req.send(401, b"authentication required\n", headers=[("WWW-Authenticate", challenge)])


def cookies(req):
    """/cookies/set?a=1&b=2 sets each pair (Path=/); /cookies answers the Cookie header's value."""
    if req.rest == "set":
        headers = [("Set-Cookie", "%s=%s; Path=/" % pair) for pair in req.query_pairs]
        req.send(200, b"".join(b"%s=%s\n" % (k.encode(), v.encode()) for k, v in req.query_pairs),
                 headers=headers)
    elif req.rest == "":
        req.send(200, req.headers.get("Cookie", "").encode("latin-1"))
    else:
        req.send(404, b"not found\n")


def status(req):
    """/status/NNN answers with that status (no body for 204 and 304)."""
    try:
        code = int(req.rest)
    except ValueError:
        raise BadRequest("status must be an integer")
    if not 200 <= code <= 599:
        raise BadRequest("status must be in 200..599")
    req.send(code, b"" if code in (204, 304) else b"status %d\n" % code)


def slow(req):
    """/slow?seconds=S waits S seconds (at most MAX_SLOW), then answers."""
    try:
        seconds = float(req.query.get("seconds", "1"))
    except ValueError:
        raise BadRequest("seconds must be a number")
    seconds = min(max(seconds, 0.0), MAX_SLOW)
    time.sleep(seconds)
    req.send(200, b"slept %g\n" % seconds)


def drop(req):
    """/drop?after=N&length=L: promises L bytes (default N+1000), sends N of them, closes."""
    after = req.int_arg("after", 0, 0, MAX_BYTES)
    length = req.int_arg("length", after + 1000, after + 1, MAX_BYTES + 1)
    unit = bytes_unit()
    body = (unit * (after // len(unit) + 1))[:after]
    req.send(200, body, content_type="application/octet-stream", length=length)
    req.handler.wfile.flush()
    req.handler.close_connection = True
    try:
        req.handler.connection.shutdown(socket.SHUT_WR)
    except OSError:
        pass


def huge_header(req):
    """/huge-header?size=N: the status line and two ordinary header lines, then one header
    line of N bytes without its CR LF (default 1 MiB), then a body of three bytes."""
    size = req.int_arg("size", 1024 * 1024, 16, MAX_HEADER_LINE)
    name = b"X-Lariat-Huge: "
    h = req.handler
    h.close_connection = True
    h.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 3\r\n")
    h.wfile.write(name + b"h" * (size - len(name)) + b"\r\n\r\nok\n")


def bad_chunked(req):
    """/bad-chunked?after=N&how=size|cut: N body bytes (of the /bytes unit) in good chunks,
    then either a chunk-size line that is not hexadecimal (size), or a chunk of 100 bytes
    of which only 10 arrive before the connection closes (cut)."""
    after = req.int_arg("after", 0, 0, MAX_BYTES)
    how = req.query.get("how", "size")
    if how not in ("size", "cut"):
        raise BadRequest("how must be size or cut")
    unit = bytes_unit()
    body = (unit * (after // len(unit) + 11))[:after + 10]
    h = req.handler
    h.close_connection = True
    h.send_response(200)
    h.send_header("Content-Type", "application/octet-stream")
    h.send_header("Transfer-Encoding", "chunked")
    h.end_headers()
    for start in range(0, after, 65536):
        piece = body[start:min(start + 65536, after)]
        h.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
    if how == "size":
        h.wfile.write(b"zz\r\nnot a chunk\r\n0\r\n\r\n")
    else:
        h.wfile.write(b"64\r\n" + body[after:after + 10])
    h.wfile.flush()
    try:
        h.connection.shutdown(socket.SHUT_WR)
    except OSError:
        pass


FIXED_HEADERS = [
    ("X-Lariat-One", "first"),
    ("X-Lariat-Two", "second value"),
    ("X-Lariat-Repeat", "a"),
    ("X-Lariat-Repeat", "b"),
]


def fixed_headers(req):
    req.send(200, b"headers\n", headers=FIXED_HEADERS)


class UploadStore:
    """Bodies stored by /upload/NAME, read back by /uploaded/NAME (in memory, bounded)."""

    LIMIT = 256 * 1024 * 1024

    def __init__(self):
        self._lock = threading.Lock()
        self._bodies = {}

    def put(self, name, body):
        with self._lock:
            self._bodies.pop(name, None)
            while self._bodies and sum(map(len, self._bodies.values())) + len(body) > self.LIMIT:
                self._bodies.pop(next(iter(self._bodies)))
            self._bodies[name] = body

    def get(self, name):
        with self._lock:
            return self._bodies.get(name)


UPLOADS = UploadStore()


def upload(req):
    """PUT or POST /upload/NAME stores the body (NAME defaults to "default"); the answer
    names its length, and with sha256=1 also its SHA-256."""
    if req.method not in ("PUT", "POST"):
        req.send(405, b"PUT or POST\n", headers=[("Allow", "PUT, POST")])
        return
    UPLOADS.put(req.rest or "default", req.body)
    digest = b" sha256 " + hashlib.sha256(req.body).hexdigest().encode() if req.query.get("sha256") == "1" else b""
    req.send(201, b"stored %d bytes%s\n" % (len(req.body), digest))


def uploaded(req):
    body = UPLOADS.get(req.rest or "default")
    if body is None:
        req.send(404, b"nothing uploaded\n")
    else:
        req.send(200, body, content_type="application/octet-stream")


SITE_PAGES = 40


def site(req):
    """/site/N for N in 1..SITE_PAGES: a page of links, relative, path-absolute, with dot
    segments and fragments, and one leaving the site; other N are not found."""
    try:
        n = int(req.rest)
    except ValueError:
        n = 0
    if not 1 <= n <= SITE_PAGES:
        req.send(404, b"no such page\n")
        return
    links = ["%d" % (n + 1), "/site/%d" % (2 * n), "../site/%d#top" % (n * 7 % SITE_PAGES + 1),
             "./%d" % n, "#here", "http://127.0.0.1:1/elsewhere"]
    body = "<html><body>\n%s\n</body></html>\n" % "\n".join(
        '<p><a href="%s">link %d</a></p>' % (link, i) for i, link in enumerate(links, 1))
    req.send(200, body.encode(), "text/html")


# First path segment -> handler. Faulty HTTP behaviours (an oversized header line, broken
# chunked encoding) belong here too; faults below HTTP get their own listener in
# servers.RAW_SERVERS.
ROUTES = {
    "echo": echo,
    "json": json_echo,
    "bytes": fixed_bytes,
    "drip": drip,
    "redirect": redirect,
    "redirect-loop": redirect_loop,
    "basic": basic,
    "digest": digest,
    "cookies": cookies,
    "status": status,
    "slow": slow,
    "drop": drop,
    "huge-header": huge_header,
    "bad-chunked": bad_chunked,
    "headers": fixed_headers,
    "upload": upload,
    "uploaded": uploaded,
    "site": site,
}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "lariat-test/1"
    sys_version = ""
    timeout = IDLE_TIMEOUT
    disable_nagle_algorithm = True        # a body written after its headers goes out at once

    def handle_one_request(self):
        """As the base class, for any method name, with the body read before dispatch."""
        try:
            self.raw_requestline = self.rfile.readline(65537)
            if len(self.raw_requestline) > 65536:
                self.send_error(414)
                return
            if not self.raw_requestline:
                self.close_connection = True
                return
            if not self.parse_request():
                return
            try:
                body = self.read_body()
            except BadRequest as e:
                self.close_connection = True
                self.send_error(400, str(e))
                return
            req = Request(self, body)
            route = ROUTES.get(req.route)
            try:
                if route is None:
                    req.send(404, b"no such endpoint\n")
                else:
                    route(req)
            except BadRequest as e:
                req.send(400, (str(e) + "\n").encode())
            self.wfile.flush()
        except (TimeoutError, socket.timeout, ConnectionError, ssl.SSLError):
            self.close_connection = True

    def read_body(self):
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            return self.read_chunked()
        text = self.headers.get("Content-Length")
        if text is None:
            return b""
        try:
            length = int(text)
        except ValueError:
            raise BadRequest("bad Content-Length")
        if not 0 <= length <= MAX_BODY:
            raise BadRequest("body too large")
        body = self.rfile.read(length)
        if len(body) != length:
            raise BadRequest("body cut short")
        return body

    def read_chunked(self):
        pieces, total = [], 0
        while True:
            line = self.rfile.readline(1024)
            try:
                size = int(line.split(b";", 1)[0].strip(), 16)
            except ValueError:
                raise BadRequest("bad chunk size")
            total += size
            if size < 0 or total > MAX_BODY:
                raise BadRequest("body too large")
            if size == 0:
                break
            pieces.append(self.rfile.read(size))
            self.rfile.readline(3)
        for _ in range(100):              # trailer lines up to the empty line
            if self.rfile.readline(65537) in (b"\r\n", b"\n", b""):
                break
        return b"".join(pieces)

    def version_string(self):
        return self.server_version


class Server(http.server.ThreadingHTTPServer):
    """A threaded HTTP server on 127.0.0.1 that never asks a name service for anything."""

    daemon_threads = True
    block_on_close = False
    request_queue_size = 64

    def server_bind(self):
        socketserver.TCPServer.server_bind(self)
        self.server_name, self.server_port = self.server_address[:2]

    def handle_error(self, request, client_address):
        print("http: connection from %s:%d ended: %s" % (client_address[0], client_address[1],
                                                          sys.exc_info()[1]), file=sys.stderr)


class TLSServer(Server):
    """The same over TLS; the handshake runs on the connection's own thread."""

    def __init__(self, address, handler, context):
        self.context = context
        super().__init__(address, handler)

    def finish_request(self, request, client_address):
        request.settimeout(IDLE_TIMEOUT)
        tls = self.context.wrap_socket(request, server_side=True)
        try:
            super().finish_request(tls, client_address)
        finally:
            try:
                tls.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            tls.close()
