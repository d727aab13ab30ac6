#!/usr/bin/python3
"""A file cloud for tests and the demo: pyftpdlib on loopback, one user whose home is a folder.

Writes the port it listens on to --port-file once it accepts connections, then serves until
it is terminated.
"""
import argparse
import logging
import os
import signal
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def cutting_handler(base, which):
    """A handler whose N-th upload (N+: and every later one) is cut to half once it arrived."""
    first = int(which.rstrip("+"))
    every = which.endswith("+")
    count = [0]

    class Cutting(base):
        def on_file_received(self, file):
            count[0] += 1
            if count[0] == first or (every and count[0] > first):
                with open(file, "r+b") as f:
                    f.truncate(os.path.getsize(file) // 2)

    return Cutting


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--publisher", help="user:password of the account that publishes updates")
    parser.add_argument("--operator", help="user:password of the account that runs the question bank")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--tls-cert", help="certificate (PEM): the server also speaks explicit FTP over TLS")
    parser.add_argument("--tls-key", help="the certificate's private key (PEM)")
    parser.add_argument("--cut-upload", metavar="N[+]",
                        help="for tests: the N-th upload (N+: and every one after) keeps only half its bytes, "
                             "while the client is told it arrived whole")
    args = parser.parse_args()

    logging.basicConfig(level=logging.WARNING)
    authorizer = DummyAuthorizer()
    # Learners read. The publisher writes the client updates only, the operator the catalogue and
    # the question pictures only.
    root = os.path.abspath(args.root)
    authorizer.add_user(args.user, args.password, root, perm="elr")
    for account, folder in ((args.publisher, "E_Versions"), (args.operator, "web")):
        if not account:
            continue
        user, _, password = account.partition(":")
        os.makedirs(os.path.join(root, folder), exist_ok=True)
        authorizer.add_user(user, password, root, perm="elr")
        authorizer.override_perm(user, os.path.join(root, folder), perm="elradfmw", recursive=True)
    handler = FTPHandler
    if args.tls_cert:
        from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

        class DataChannel(TLS_DTPHandler):
            # A client that starts TLS on the data connection before its transfer command (curl
            # does) must find the handshake served, not the connection taken for a closed one.
            def readable(self):
                if self._ssl_requested and self._ssl_accepting:
                    return True
                return super().readable()

        handler = TLS_FTPHandler
        handler.dtp_handler = DataChannel
        handler.certfile = args.tls_cert
        handler.keyfile = args.tls_key
        # pyftpdlib loses the end of uploads on TLS 1.3 data connections that resume the control
        # connection's session (a file arrives as a multiple of 16 KiB, the client is told it
        # arrived whole); TLS 1.2 carries every file whole.
        from OpenSSL import SSL
        handler.ssl_options = handler.ssl_options | SSL.OP_NO_TLSv1_3
    if args.cut_upload:
        handler = cutting_handler(handler, args.cut_upload)
    handler.authorizer = authorizer
    handler.banner = "Tavelko file cloud"
    handler.use_sendfile = True
    handler.timeout = 120
    handler.auth_failed_timeout = 0.2

    server = FTPServer(("127.0.0.1", args.port), handler)
    server.max_cons = 64
    port = server.socket.getsockname()[1]
    tmp = args.port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(f"{port}\n")
    os.replace(tmp, args.port_file)

    signal.signal(signal.SIGTERM, lambda *_: server.close_all() or sys.exit(0))
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
