#!/usr/bin/python3
"""An HTTPS mirror of the file cloud's folder tree that misbehaves on purpose, for the tests.

    hostile_mirror.py ROOT CERT KEY LOG

Serves ROOT on loopback over TLS (CERT and KEY in PEM) and prints its port on the first line of
its output. The first segment of a request's path says how it behaves; the rest names the file
under ROOT:
    /honest/...     the file as it is
    /same-size/...  other bytes of the file's very size (its first and last 12 bytes kept, so that
                    it still looks like a whole PNG)
    /endless/...    a body without end, sent until the client goes
    /truncated/...  the file's length announced, half of it sent, the connection closed
Every request is logged to LOG, one line each: the path, a tab, and the Authorization header
the client sent ("-" when none).
"""

import http.server
import os
import ssl
import sys
import threading

ROOT, CERT, KEY, LOG = sys.argv[1:5]
log_lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def record(self):
        with log_lock, open(LOG, "a", encoding="utf-8") as log:
            log.write("%s\t%s\n" % (self.path, self.headers.get("Authorization", "-")))

    def file(self):
        mode, _, rest = self.path.lstrip("/").partition("/")
        path = os.path.realpath(os.path.join(ROOT, rest))
        if not path.startswith(os.path.realpath(ROOT) + os.sep) or not os.path.isfile(path):
            return mode, None
        with open(path, "rb") as f:
            return mode, f.read()

    def send_body_head(self, length):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if length is not None:
            self.send_header("Content-Length", str(length))
        else:
            self.send_header("Connection", "close")
        self.end_headers()

    def do_HEAD(self):
        self.record()
        mode, data = self.file()
        if data is None:
            self.send_error(404)
            return
        self.send_body_head(None if mode == "endless" else len(data))

    def do_GET(self):
        self.record()
        mode, data = self.file()
        if data is None:
            self.send_error(404)
            return
        try:
            if mode == "honest":
                self.send_body_head(len(data))
                self.wfile.write(data)
            elif mode == "same-size":
                middle = bytes((b ^ 0x5A) for b in data[12:-12])
                self.send_body_head(len(data))
                self.wfile.write(data[:12] + middle + data[-12:])
            elif mode == "endless":
                self.send_body_head(None)
                chunk = b"\x89PNG" + b"x" * 65532
                while True:
                    self.wfile.write(chunk)
            elif mode == "truncated":
                self.send_body_head(len(data))
                self.wfile.write(data[: len(data) // 2])
                self.wfile.flush()
                self.close_connection = True
            else:
                self.send_error(404)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            self.close_connection = True


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(CERT, KEY)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
