"""Loopback servers for lariat's tests: HTTP, HTTPS, FTP and SMTP on 127.0.0.1.

    /usr/bin/python3 servers.py --state DIR [--leases DIR] [--only-http]

Every listener binds 127.0.0.1 on an ephemeral port. Once all are ready the process writes
DIR/servers.json (atomically) naming the ports, URLs, certificate, FTP root, mail directory
and its own pid, then serves until SIGTERM or SIGINT, stops everything and exits 0. With
--leases it also exits on its own once no lease in that directory names a live process
(see fixture.py), so a test run that is killed leaves nothing running. With --only-http
it serves the plain HTTP application alone (what the demo needs: no FTP, SMTP, TLS or
nginx packages).
"""

import argparse
import asyncio
import hashlib
import json
import logging
import os
import select
import shutil
import signal
import socket
import socketserver
import ssl
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import http_app  # noqa: E402
import leases  # noqa: E402

HOST = "127.0.0.1"
SOURCES = ("servers.py", "http_app.py", "leases.py")


def log(text):
    print("servers: " + text, file=sys.stderr, flush=True)


def source_digest():
    """Identifies the server code, so a starter can tell a server of older code."""
    h = hashlib.sha256()
    here = os.path.dirname(os.path.abspath(__file__))
    for name in SOURCES:
        with open(os.path.join(here, name), "rb") as f:
            h.update(f.read())
    return h.hexdigest()[:16]


def listen(port=0):
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind((HOST, port))
    sock.listen(64)
    return sock


# ---- certificate ----

def make_certificate(state):
    """A self-signed certificate for 127.0.0.1 and localhost, usable as the CA file."""
    cert, key = os.path.join(state, "cert.pem"), os.path.join(state, "key.pem")
    done = subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                           "-nodes", "-keyout", key, "-out", cert, "-days", "30", "-subj", "/CN=127.0.0.1",
                           "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
                           "-addext", "extendedKeyUsage=serverAuth"],
                          timeout=30, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode != 0:
        raise RuntimeError("openssl failed (%d): %s" % (done.returncode, done.stderr.decode(errors="replace")))
    return cert, key


# ---- HTTP and HTTPS ----

class ThreadedServer:
    """A socketserver running serve_forever on its own thread."""

    def __init__(self, name, server):
        self.name, self.server = name, server
        self.port = server.server_address[1]
        self.thread = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.2},
                                       name=name, daemon=True)

    def start(self):
        self.thread.start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(5)


def http_server():
    return ThreadedServer("http", http_app.Server((HOST, 0), http_app.Handler))


def https_server(cert, key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return ThreadedServer("https", http_app.TLSServer((HOST, 0), http_app.Handler, context))


class UnixServer(socketserver.ThreadingMixIn, socketserver.UnixStreamServer):
    """The HTTP application on a Unix domain socket (for UNIX_SOCKET_PATH)."""

    daemon_threads = True
    block_on_close = False


class UnixHandler(http_app.Handler):
    disable_nagle_algorithm = False       # no TCP below a Unix socket

    def address_string(self):
        return "unix"


def unix_server(path):
    if os.path.exists(path):
        os.remove(path)
    server = ThreadedServer("unix", UnixServer(path, UnixHandler))
    server.port = None
    return server


# ---- nginx: HTTP/2 over TLS and over clear text, in front of the HTTP application ----

NGINX = "/usr/sbin/nginx"
NGINX_CONF = """daemon off;
master_process off;
worker_processes 1;
error_log {dir}/error.log warn;
pid {dir}/nginx.pid;
events {{ worker_connections 4096; }}
http {{
  log_format connections '$connection $server_protocol $request';
  access_log {dir}/access.log connections;
  client_body_temp_path {dir}/body;
  proxy_temp_path {dir}/proxy;
  fastcgi_temp_path {dir}/fastcgi;
  uwsgi_temp_path {dir}/uwsgi;
  scgi_temp_path {dir}/scgi;
  keepalive_requests 100000;
  http2_max_concurrent_streams 256;
  server {{
    listen 127.0.0.1:{tls} ssl http2;
    ssl_certificate {cert};
    ssl_certificate_key {key};
    location / {{ proxy_pass http://127.0.0.1:{backend}; proxy_http_version 1.1; proxy_set_header Connection ""; }}
  }}
  server {{
    listen 127.0.0.1:{clear} http2;
    location / {{ proxy_pass http://127.0.0.1:{backend}; proxy_http_version 1.1; proxy_set_header Connection ""; }}
  }}
}}
"""


def free_port():
    with socket.socket() as sock:
        sock.bind((HOST, 0))
        return sock.getsockname()[1]


class Nginx:
    """nginx with HTTP/2 over TLS (tls_port) and with prior knowledge (clear_port), passing
    every request on to the HTTP application; None when nginx is not installed."""

    def __init__(self, state, cert, key, backend):
        self.dir = os.path.join(state, "nginx")
        fresh_dir(self.dir)
        self.tls_port, self.clear_port = free_port(), free_port()
        self.conf = os.path.join(self.dir, "nginx.conf")
        with open(self.conf, "w") as f:
            f.write(NGINX_CONF.format(dir=self.dir, tls=self.tls_port, clear=self.clear_port, cert=cert, key=key,
                                      backend=backend))
        self.proc = None

    def start(self):
        self.proc = subprocess.Popen([NGINX, "-p", self.dir, "-c", self.conf], stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 10
        for port in (self.tls_port, self.clear_port):
            while True:
                try:
                    socket.create_connection((HOST, port), timeout=1).close()
                    break
                except OSError:
                    if self.proc.poll() is not None or time.monotonic() > deadline:
                        raise RuntimeError("nginx did not start; see %s/error.log" % self.dir)
                    time.sleep(0.05)

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(5)


# ---- FTP ----

FTP_FILES = {
    "hello.txt": b"Hello from the loopback FTP server.\r\n",
    "bytes.bin": bytes(range(256)),
    "empty.txt": b"",
    "sub/inner.txt": b"inner file\n",
}


class FTPServer:
    """pyftpdlib's single-threaded server, polled on its own thread until stopped."""

    PERM = "elradfmwMT"

    def __init__(self, root):
        import warnings
        from pyftpdlib.authorizers import DummyAuthorizer
        from pyftpdlib.handlers import FTPHandler
        from pyftpdlib.servers import FTPServer as Base

        for name, data in FTP_FILES.items():
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        authorizer = DummyAuthorizer()
        authorizer.add_user(http_app.USER, http_app.PASSWORD, root, perm=self.PERM)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")       # anonymous may write: on purpose here
            authorizer.add_anonymous(root, perm=self.PERM)
        handler = type("Handler", (FTPHandler,), {
            "authorizer": authorizer,
            "permit_foreign_addresses": False,    # active mode connects back to the client only
            "permit_privileged_ports": False,
            "timeout": 120,
            "auth_failed_timeout": 0.1,           # a refused login answers (almost) at once
            "banner": "lariat test FTP server",
        })
        self.server = Base(listen(), handler)
        self.port = self.server.socket.getsockname()[1]
        self._stop = threading.Event()
        self.thread = threading.Thread(target=self._run, name="ftp", daemon=True)

    def _run(self):
        while not self._stop.is_set():
            self.server.ioloop.loop(timeout=0.2, blocking=False)
        self.server.close_all()

    def start(self):
        self.thread.start()

    def stop(self):
        self._stop.set()
        self.thread.join(5)


# ---- SMTP ----

class MailStore:
    """Writes each message to MAILDIR/NNNNNN.eml before the server answers the DATA.

    The file holds "MAIL FROM:<addr>", one "RCPT TO:<addr>" line per recipient, an empty
    line (all lines ending with LF), then the message data exactly as received."""

    def __init__(self, maildir):
        self.maildir = maildir
        self._count = 0
        self._lock = threading.Lock()

    async def handle_DATA(self, server, session, envelope):
        with self._lock:
            self._count += 1
            name = "%06d.eml" % self._count
        head = "MAIL FROM:<%s>\n" % envelope.mail_from
        head += "".join("RCPT TO:<%s>\n" % r for r in envelope.rcpt_tos) + "\n"
        data = envelope.original_content
        if data is None:
            data = envelope.content if isinstance(envelope.content, bytes) else envelope.content.encode()
        tmp = os.path.join(self.maildir, "." + name + ".tmp")
        with open(tmp, "wb") as f:
            f.write(head.encode("utf-8", "surrogateescape") + data)
        os.rename(tmp, os.path.join(self.maildir, name))
        log("smtp: stored %s (%d bytes, %d recipients)" % (name, len(data), len(envelope.rcpt_tos)))
        return "250 OK stored as %s" % name


class SMTPServer:
    """aiosmtpd on an asyncio loop of its own thread."""

    def __init__(self, maildir):
        from aiosmtpd.smtp import SMTP
        self.sock = listen()
        self.port = self.sock.getsockname()[1]
        self.store = MailStore(maildir)
        self.loop = asyncio.new_event_loop()
        self.ready = threading.Event()
        self.failure = None
        # A fixed host name: the default would ask the name service for this host's.
        self.factory = lambda: SMTP(self.store, hostname="localhost", ident="lariat test SMTP server",
                                    decode_data=False, timeout=120)
        self.thread = threading.Thread(target=self._run, name="smtp", daemon=True)

    def _run(self):
        asyncio.set_event_loop(self.loop)
        try:
            self.server = self.loop.run_until_complete(self.loop.create_server(self.factory, sock=self.sock))
        except Exception as e:  # reported by start()
            self.failure = e
            self.ready.set()
            return
        self.ready.set()
        self.loop.run_forever()
        self.server.close()
        self.loop.run_until_complete(self.server.wait_closed())
        self.loop.close()

    def start(self):
        self.thread.start()
        if not self.ready.wait(10) or self.failure:
            raise RuntimeError("SMTP server did not start: %s" % self.failure)

    def stop(self):
        self.loop.call_soon_threadsafe(self.loop.stop)
        self.thread.join(5)


# ---- faults below HTTP ----

def garbage(conn):
    """Answers any request with a line that is not HTTP, then closes."""
    conn.recv(65536)
    conn.sendall(b"this is not an HTTP response\r\n")


def bare_lf(conn):
    """Answers any request with header lines that end in a bare LF, then closes."""
    conn.recv(65536)
    conn.sendall(b"HTTP/1.1 200 OK\nContent-Length: 3\nConnection: close\n\nok\n")


def stall(conn):
    """Answers with a header block that promises a body, then sends nothing more."""
    conn.recv(65536)
    conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n")
    while conn.recv(65536):
        pass


def silent(conn):
    """Reads whatever comes and never answers, until the client closes (or RawServer.TIMEOUT)."""
    while conn.recv(65536):
        pass


# Name -> function(connection) for listeners that misbehave below HTTP (each gets its own
# port, listed under "raw" in servers.json and as LARIAT_RAW_<NAME> in the environment).
RAW_SERVERS = {
    "garbage": garbage,
    "bare_lf": bare_lf,
    "silent": silent,
    "stall": stall,
}


class RawServer:
    """Accepts connections and hands each to its function on a thread of its own."""

    TIMEOUT = 30

    def __init__(self, name, serve):
        self.name, self.serve = name, serve
        self.sock = listen()
        self.sock.settimeout(0.2)
        self.port = self.sock.getsockname()[1]
        self._stop = threading.Event()
        self.thread = threading.Thread(target=self._run, name="raw-" + name, daemon=True)

    def _run(self):
        while not self._stop.is_set():
            try:
                conn, _ = self.sock.accept()
            except (socket.timeout, OSError):
                continue
            threading.Thread(target=self._one, args=(conn,), daemon=True).start()
        self.sock.close()

    def _one(self, conn):
        with conn:
            conn.settimeout(self.TIMEOUT)
            try:
                self.serve(conn)
            except OSError:
                pass

    def start(self):
        self.thread.start()

    def stop(self):
        self._stop.set()
        self.thread.join(5)


class FullBacklog:
    """A listener that never completes a client's TCP handshake: it never accepts, and its
    accept queue (backlog 0) is filled by connections of its own, so the kernel drops every
    further SYN. Listed under "raw" as "backlog"."""

    FILLERS = 8
    PROBE = 0.5      # a connection not made within this is taken as refused by a full queue

    def __init__(self):
        self.name = "backlog"
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.bind((HOST, 0))
        self.sock.listen(0)
        self.port = self.sock.getsockname()[1]
        self.fillers = []

    def _connects(self):
        conn = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        conn.setblocking(False)
        conn.connect_ex((HOST, self.port))
        _, writable, _ = select.select([], [conn], [], self.PROBE)
        if writable and conn.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR) == 0:
            self.fillers.append(conn)
            return True
        conn.close()
        return False

    def start(self):
        for _ in range(self.FILLERS):
            if not self._connects():
                return
        raise RuntimeError("backlog: %d connections were made, the queue never filled" % self.FILLERS)

    def stop(self):
        for conn in self.fillers:
            conn.close()
        self.sock.close()


# ---- the process ----

def write_json_atomically(path, data):
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        json.dump(data, f, indent=2)
        f.write("\n")
    os.rename(tmp, path)


def fresh_dir(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--state", required=True, help="directory for servers.json, certificate, FTP root, mail")
    parser.add_argument("--leases", help="exit once no lease in this directory names a live process")
    parser.add_argument("--only-http", action="store_true", help="serve the plain HTTP application alone")
    args = parser.parse_args()
    state = os.path.abspath(args.state)
    os.makedirs(state, exist_ok=True)
    json_path = os.path.join(state, "servers.json")
    if os.path.exists(json_path):
        os.remove(json_path)

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    logging.basicConfig(level=logging.INFO, stream=sys.stderr, format="%(name)s: %(message)s")
    logging.getLogger("mail.log").setLevel(logging.WARNING)

    servers, raw = {"http": http_server()}, {}
    if not args.only_http:
        ftp_root, maildir = os.path.join(state, "ftp"), os.path.join(state, "mail")
        fresh_dir(ftp_root)
        fresh_dir(maildir)
        cert, key = make_certificate(state)
        servers.update({"https": https_server(cert, key), "ftp": FTPServer(ftp_root), "smtp": SMTPServer(maildir)})
        unix_path = os.path.join(state, "http.sock")
        servers["unix"] = unix_server(unix_path)
        nginx = Nginx(state, cert, key, servers["http"].port) if os.access(NGINX, os.X_OK) else None
        if nginx:
            servers["nginx"] = nginx
        raw = {name: RawServer(name, serve) for name, serve in RAW_SERVERS.items()}
        raw["backlog"] = FullBacklog()
    started = []
    try:
        for server in list(servers.values()) + list(raw.values()):
            server.start()
            started.append(server)

        def url(scheme, port):
            return "%s://%s:%d" % (scheme, HOST, port)

        info = {
            "pid": os.getpid(),
            "start_time": leases.process_start_time(os.getpid()),
            "source": source_digest(),
            "state_dir": state,
            "log": os.path.join(state, "servers.log"),
            "host": HOST,
            "user": http_app.USER,
            "password": http_app.PASSWORD,
            "http": {"port": servers["http"].port, "url": url("http", servers["http"].port)},
        }
        if not args.only_http:
            info.update({
                "cafile": cert,
                "https": {"port": servers["https"].port, "url": url("https", servers["https"].port)},
                "ftp": {"port": servers["ftp"].port, "url": url("ftp", servers["ftp"].port), "root": ftp_root},
                "smtp": {"port": servers["smtp"].port, "url": url("smtp", servers["smtp"].port), "maildir": maildir},
                "unix": {"path": unix_path},
                "nginx": {"https": url("https", nginx.tls_port), "h2c": url("http", nginx.clear_port),
                          "access_log": os.path.join(nginx.dir, "access.log")} if nginx else None,
                "raw": {name: {"port": r.port, "url": url("http", r.port)} for name, r in raw.items()},
            })
        write_json_atomically(json_path, info)
        log("ready: pid %d, " % os.getpid() +
            ", ".join("%s %s" % (name, getattr(s, "port", "-")) for name, s in list(servers.items()) + list(raw.items())))

        idle_since = None
        while not stop.wait(1.0):
            if args.leases is None:
                continue
            if leases.live(args.leases):
                idle_since = None
            elif idle_since is None:
                idle_since = time.monotonic()
            elif time.monotonic() - idle_since > 5:
                log("no live lease left in %s" % args.leases)
                break
    finally:
        if os.path.exists(json_path):
            os.remove(json_path)
        for server in reversed(started):
            try:
                server.stop()
            except Exception as e:
                log("stopping %s: %s" % (type(server).__name__, e))
    log("stopped")
    return 0


if __name__ == "__main__":
    sys.exit(main())
