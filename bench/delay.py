"""A loopback HTTP/1.1 server that answers every request after a delay with the same
small body, keeping connections open; for the parallel-transfer benchmarks. The delay is
DELAY_MS, or for a request whose query holds n=K, 10 + 10 * (K mod 19) ms: from 10 to
190 ms, varying with the URL's number as real servers' answers do.

    python3 delay.py BODYFILE DELAY_MS

Listens on a free port of 127.0.0.1 and prints it as its first line of output."""

import asyncio
import re
import sys

NUMBERED = re.compile(rb"^[A-Z]+ [^ ?]*\?(?:[^ ]*&)?n=(\d+)")


def delay_of(head, delay):
    numbered = NUMBERED.match(head)
    return (10 + 10 * (int(numbered.group(1)) % 19)) / 1000.0 if numbered else delay


async def serve(reader, writer, answer, delay):
    try:
        while True:
            head = await reader.readuntil(b"\r\n\r\n")
            if not head:
                break
            await asyncio.sleep(delay_of(head, delay))
            writer.write(answer)
            await writer.drain()
    except (asyncio.IncompleteReadError, ConnectionError):
        pass
    finally:
        writer.close()


async def main(body_file, delay_ms):
    with open(body_file, "rb") as f:
        body = f.read()
    answer = (b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: %d\r\n\r\n" % len(body)) + body
    delay = delay_ms / 1000.0
    server = await asyncio.start_server(lambda r, w: serve(r, w, answer, delay), "127.0.0.1", 0, backlog=1024)
    print(server.sockets[0].getsockname()[1], flush=True)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main(sys.argv[1], int(sys.argv[2])))
