"""A loopback HTTP/1.1 server that answers every request after a fixed delay with the
same small body, keeping connections open; for the parallel-transfer benchmark.

    python3 delay.py BODYFILE DELAY_MS

Listens on a free port of 127.0.0.1 and prints it as its first line of output."""

import asyncio
import sys


async def serve(reader, writer, answer, delay):
    try:
        while True:
            head = await reader.readuntil(b"\r\n\r\n")
            if not head:
                break
            await asyncio.sleep(delay)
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
