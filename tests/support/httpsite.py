#!/usr/bin/env python3
"""A small update site for the tests, on 127.0.0.1 only.

Serves the files of a folder under their paths (GET /files/VERSION -> FOLDER/files/VERSION).
A file FOLDER/fail/<name> holding a number makes the next that many requests for <name>
answer 503. Every request is appended to FOLDER/requests.log as "<monotonic seconds> <path>".
Prints "Listening on 127.0.0.1:PORT" once ready.
"""
import http.server
import os
import sys
import time

ROOT = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        path = self.path.split("?")[0]
        with open(os.path.join(ROOT, "requests.log"), "a") as log:
            log.write("%.3f %s\n" % (time.monotonic(), path))
        name = os.path.basename(path)
        fail = os.path.join(ROOT, "fail", name)
        if os.path.exists(fail):
            with open(fail) as f:
                left = int(f.read().strip() or 0)
            if left > 0:
                with open(fail, "w") as f:
                    f.write(str(left - 1))
                self.send_error(503)
                return
        local = os.path.normpath(os.path.join(ROOT, path.lstrip("/")))
        if not local.startswith(ROOT) or not os.path.isfile(local):
            self.send_error(404)
            return
        with open(local, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print("Listening on 127.0.0.1:%d" % server.server_address[1], flush=True)
server.serve_forever()
