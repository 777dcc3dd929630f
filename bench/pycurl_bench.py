"""pycurl's side of the benchmarks, each checking its result as the REXX programs do.

    python3 pycurl_bench.py multi URL COUNT SIZE [CAFILE]
        COUNT transfers at once through one CurlMulti, each body into memory; with
        CAFILE, HTTP/2 over TLS on one connection (PIPEWAIT, one connection at most)
    python3 pycurl_bench.py pipeline URL COUNT PARALLEL SIZE
        COUNT transfers of URL?n=1 to URL?n=COUNT, at most PARALLEL at once through one
        CurlMulti, each Curl object taking the next URL as its transfer ends
    python3 pycurl_bench.py lines URL COUNT
        WRITEFUNCTION splitting the body into lines in Python and counting them"""

import sys

import pycurl


def fail(text):
    print("pycurl_bench.py: " + text)
    sys.exit(1)


def multi(url, count, size, cafile=None):
    m = pycurl.CurlMulti()
    if cafile:
        m.setopt(pycurl.M_MAX_TOTAL_CONNECTIONS, 1)
    transfers = []
    for _ in range(count):
        c = pycurl.Curl()
        chunks = []
        c.setopt(pycurl.URL, url)
        c.setopt(pycurl.WRITEFUNCTION, chunks.append)
        if cafile:
            c.setopt(pycurl.CAINFO, cafile)
            c.setopt(pycurl.HTTP_VERSION, pycurl.CURL_HTTP_VERSION_2TLS)
            c.setopt(pycurl.PIPEWAIT, 1)
        m.add_handle(c)
        transfers.append((c, chunks))
    running = count
    while running:
        while True:
            rc, running = m.perform()
            if rc != pycurl.E_CALL_MULTI_PERFORM:
                break
        if running:
            m.select(1.0)
    connections = 0
    for c, chunks in transfers:
        body = b"".join(chunks)
        code = c.getinfo(pycurl.RESPONSE_CODE)
        if code != 200 or len(body) != size:
            fail("code %d, %d bytes, expected 200 and %d" % (code, len(body), size))
        connections += c.getinfo(pycurl.NUM_CONNECTS)
        m.remove_handle(c)
        c.close()
    print(connections)


def pipeline(url, count, parallel, size):
    m = pycurl.CurlMulti()
    started = ended = 0

    def start(c):
        nonlocal started
        started += 1
        c.chunks = []
        c.setopt(pycurl.URL, "%s?n=%d" % (url, started))
        c.setopt(pycurl.WRITEFUNCTION, c.chunks.append)
        m.add_handle(c)

    curls = [pycurl.Curl() for _ in range(parallel)]
    for c in curls[:count]:
        start(c)
    while ended < count:
        while m.perform()[0] == pycurl.E_CALL_MULTI_PERFORM:
            pass
        while True:
            queued, ok, failed = m.info_read()
            for c, errno, message in failed:
                fail("transfer %d: %s" % (ended + 1, message))
            for c in ok:
                body = b"".join(c.chunks)
                code = c.getinfo(pycurl.RESPONSE_CODE)
                if code != 200 or len(body) != size:
                    fail("code %d, %d bytes, expected 200 and %d" % (code, len(body), size))
                m.remove_handle(c)
                ended += 1
                if started < count:
                    start(c)
            if not queued:
                break
        if ended < count:
            m.select(1.0)
    for c in curls:
        c.close()
    print(ended)


def lines(url, count):
    state = {"rest": b"", "count": 0}

    def write(data):
        parts = (state["rest"] + data).split(b"\n")
        state["rest"] = parts.pop()
        state["count"] += len(parts)

    c = pycurl.Curl()
    c.setopt(pycurl.URL, url)
    c.setopt(pycurl.WRITEFUNCTION, write)
    c.perform()
    c.close()
    total = state["count"] + (1 if state["rest"] else 0)
    if total != count:
        fail("counted %d lines, expected %d" % (total, count))
    print(total)


if __name__ == "__main__":
    mode, args = sys.argv[1], sys.argv[2:]
    if mode == "multi":
        multi(args[0], int(args[1]), int(args[2]), *args[3:])
    elif mode == "pipeline":
        pipeline(args[0], int(args[1]), int(args[2]), int(args[3]))
    elif mode == "lines":
        lines(args[0], int(args[1]))
    else:
        fail("unknown mode " + mode)
