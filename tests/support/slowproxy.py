#!/usr/bin/python3
"""A TCP proxy on 127.0.0.1 in front of a server on 127.0.0.1, for the SSH tests: a modem
that is slow to answer, or that stops answering at a given point of the SSH handshake.

Prints "Listening on 127.0.0.1:<port>" once it accepts connections. What the client sends
goes on at once; what the server sends is held back:

  --target PORT          the server's port
  --delay SECONDS        each piece the server sends is passed on this long after it came
  --stall-at banner      pass the server's identification line, then nothing more
  --stall-at newkeys     pass the key exchange up to the server's NEWKEYS message (the last
                         one in the clear), then nothing more: the client waits in the login
"""
import argparse
import asyncio
import sys

NEWKEYS = 21


class Stall:
    """Follows the server's side of the handshake and says how much of a piece may pass."""

    def __init__(self, at):
        self.at = at
        self.seen = b""  # the server's bytes so far, up to the stall point
        self.stalled = False

    def passable(self, data):
        if not self.at or self.stalled:
            return b"" if self.stalled else data
        start = len(self.seen)
        self.seen += data
        end = self.stop_point()
        if end is None:
            return data
        self.stalled = True
        return data[: end - start]

    def stop_point(self):
        line_end = self.seen.find(b"\n")
        if line_end < 0:
            return None
        if self.at == "banner":
            return line_end + 1
        # Binary packets in the clear: uint32 length, padding length, message number, ...
        pos = line_end + 1
        while pos + 6 <= len(self.seen):
            length = int.from_bytes(self.seen[pos:pos + 4], "big")
            message = self.seen[pos + 5]
            if pos + 4 + length > len(self.seen):
                return None
            pos += 4 + length
            if message == NEWKEYS:
                return pos
        return None


async def pipe(reader, writer):
    try:
        while data := await reader.read(65536):
            writer.write(data)
            await writer.drain()
    except (ConnectionError, asyncio.CancelledError):
        pass
    finally:
        writer.close()


async def held_back(reader, writer, args):
    stall = Stall(args.stall_at)
    try:
        while data := await reader.read(65536):
            data = stall.passable(data)
            if not data:
                continue
            await asyncio.sleep(args.delay)
            writer.write(data)
            await writer.drain()
    except (ConnectionError, asyncio.CancelledError):
        pass
    finally:
        if not stall.stalled:
            writer.close()


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--target", type=int, required=True)
    parser.add_argument("--delay", type=float, default=0.0)
    parser.add_argument("--stall-at", choices=["banner", "newkeys"])
    args = parser.parse_args()

    async def handle(client_reader, client_writer):
        try:
            server_reader, server_writer = await asyncio.open_connection("127.0.0.1", args.target)
        except OSError:
            client_writer.close()
            return
        await asyncio.gather(pipe(client_reader, server_writer),
                             held_back(server_reader, client_writer, args))

    server = await asyncio.start_server(handle, "127.0.0.1", 0)
    print(f"Listening on 127.0.0.1:{server.sockets[0].getsockname()[1]}", flush=True)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        sys.exit(0)
