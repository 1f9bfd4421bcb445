#!/usr/bin/python3
"""An FTP server for the upload tests, on 127.0.0.1 only (pyftpdlib).

ftpserver.py --root DIR --user NAME --password PW [--cert PEM --key PEM] [--log FILE]
ftpserver.py --stall

With --cert and --key the server speaks FTP with explicit TLS (AUTH TLS) and refuses any
login or transfer without it. --log appends each command's name (never its argument) as
one line. --stall accepts connections and never says a word. Prints
"Listening on 127.0.0.1:PORT" once ready.
"""
import argparse
import socket
import sys

parser = argparse.ArgumentParser()
parser.add_argument("--root")
parser.add_argument("--user")
parser.add_argument("--password")
parser.add_argument("--cert")
parser.add_argument("--key")
parser.add_argument("--log")
parser.add_argument("--stall", action="store_true")
args = parser.parse_args()

if args.stall:
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(16)
    print("Listening on 127.0.0.1:%d" % server.getsockname()[1], flush=True)
    held = []
    while True:
        connection, _ = server.accept()
        held.append(connection)

import logging

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer

logging.basicConfig(level=logging.CRITICAL)

authorizer = DummyAuthorizer()
authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")

base = TLS_FTPHandler if args.cert else FTPHandler


class Handler(base):
    def pre_process_command(self, line, cmd, arg):
        if args.log:
            with open(args.log, "a") as log:
                log.write(cmd + "\n")
        return super().pre_process_command(line, cmd, arg)


class DataHandler(TLS_DTPHandler):
    # curl starts TLS on a data connection before it sends the transfer command; pyftpdlib
    # would take that early ClientHello for a hang-up. The handshake is let through.
    def readable(self):
        if self._ssl_accepting or self._ssl_want_read:
            return True
        return super().readable()


Handler.authorizer = authorizer
Handler.passive_ports = None
if args.cert:
    Handler.certfile = args.cert
    Handler.keyfile = args.key
    Handler.tls_control_required = True
    Handler.tls_data_required = True
    Handler.dtp_handler = DataHandler

server = FTPServer(("127.0.0.1", 0), Handler)
print("Listening on 127.0.0.1:%d" % server.address[1], flush=True)
server.serve_forever()
