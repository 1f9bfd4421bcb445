#!/usr/bin/python3
"""A mail server on 127.0.0.1 for the alert tests (aiosmtpd).

Prints "Listening on <address>:<port>" once it accepts connections (127.0.0.1 and a free
port unless --host and --port say otherwise). Every message it takes is
appended to --out as: the envelope sender, the recipient and the data, each on a line of its
own in hex, then an empty line.

  --tls none|starttls|implicit   how TLS is offered (starttls: STARTTLS in the capabilities)
  --cert FILE --key FILE         the certificate for TLS
  --user NAME --password PW      AUTH is offered (after TLS) and only this login is taken
  --refuse-from ADDR             MAIL FROM with this address is answered 550
  --refuse-to ADDR               RCPT TO with this address is answered 550
  --silent                       accept connections and never say a word
"""
import argparse
import asyncio
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult


class Handler:
    def __init__(self, args):
        self.args = args

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if self.args.refuse_from and address == self.args.refuse_from:
            return "550 sender refused"
        envelope.mail_from = address
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.args.refuse_to and address == self.args.refuse_to:
            return "550 recipient refused"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        with open(self.args.out, "a") as out:
            out.write(envelope.mail_from.encode().hex() + "\n")
            out.write(",".join(envelope.rcpt_tos).encode().hex() + "\n")
            out.write(envelope.original_content.hex() + "\n\n")
        return "250 OK"


def authenticator(args):
    def check(server, session, envelope, mechanism, auth_data):
        ok = (auth_data.login.decode() == args.user and auth_data.password.decode() == args.password)
        return AuthResult(success=ok, handled=False)
    return check


async def silent(reader, writer):
    await reader.read()  # never answers; the client gives up


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tls", default="none", choices=["none", "starttls", "implicit"])
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--refuse-from")
    parser.add_argument("--refuse-to")
    parser.add_argument("--out", default="/dev/null")
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()

    loop = asyncio.get_running_loop()
    if args.silent:
        server = await asyncio.start_server(silent, args.host, args.port)
    else:
        context = None
        if args.tls != "none":
            context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
            context.load_cert_chain(args.cert, args.key)
        handler = Handler(args)
        options = dict(hostname="quellar-test", decode_data=False)
        if args.user:
            options.update(authenticator=authenticator(args), auth_require_tls=(args.tls != "none"))
        if args.tls == "starttls":
            options.update(tls_context=context, require_starttls=False)

        def factory():
            return SMTP(handler, **options)

        server = await loop.create_server(factory, args.host, args.port,
                                          ssl=context if args.tls == "implicit" else None)
    port = server.sockets[0].getsockname()[1]
    print(f"Listening on {args.host}:{port}", flush=True)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        sys.exit(0)
