#!/usr/bin/env python3
"""A small HTTPS server for the update check's tests, on 127.0.0.1 only.

    update_server.py --cert CERT --key KEY [--stall-first N]

It listens on a free port of 127.0.0.1 with TLS and on another one in plain HTTP (the
same routes: a client must never use it), prints "PORT <https> <http>" on one line once
both accept connections, and serves the fixed routes below until it is killed (or after
ten minutes).

With --stall-first N the TLS port accepts its first N connections and never completes
their handshake (it reads and drops what the client sends); later connections are served
as usual. Each time a stalled connection opens or the client closes one, the server
prints "STALLED <open> <total>": how many stalled connections the client still holds
open, and how many were stalled in all.
"""
import argparse
import http.server
import plistlib
import ssl
import sys
import threading

LIFETIME_SECONDS = 600
STOP = threading.Event()


def plist(value, fmt=plistlib.FMT_XML):
    return plistlib.dumps(value, fmt=fmt)


def update_list(lra, **extra):
    d = {"GFU": "https://downloads.example.org/keymora.zip", "DPU": "https://www.example.org/keymora/"}
    if lra is not None:
        d["LRA"] = lra
    d.update(extra)
    return d


# path -> (status, body bytes, extra headers); callables are built per request.
ROUTES = {
    "/newer.plist": (200, plist(update_list(40303)), {}),
    "/newer-major.plist": (200, plist(update_list(40400)), {}),
    "/equal.plist": (200, plist(update_list(40302)), {}),
    "/older.plist": (200, plist(update_list(40301)), {}),
    "/binary.plist": (200, plist(update_list(40303), plistlib.FMT_BINARY), {}),
    "/no-lra.plist": (200, plist(update_list(None)), {}),
    "/string-lra.plist": (200, plist(update_list("40400")), {}),
    "/real-lra.plist": (200, plist(update_list(40400.0)), {}),
    "/array.plist": (200, plist([40303]), {}),
    "/not-a-plist": (200, b"<html>LRA 40303</html>", {}),
    "/unsafe-links.plist": (200, plist(update_list(40303, GFU="http://downloads.example.org/keymora.zip",
                                                   DPU="javascript:alert(1)")), {}),
    "/relative-links.plist": (200, plist(update_list(40303, GFU="/keymora.zip", DPU="www.example.org")), {}),
    "/error500.plist": (500, plist(update_list(40303)), {}),
}
BIG_BODY_BYTES = 3 * 1024 * 1024


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, status, body, headers=None, length=True):
        self.send_response(status)
        self.send_header("Content-Type", "application/xml")
        for k, v in (headers or {}).items():
            self.send_header(k, v)
        if length:
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        port = self.server.plain_port
        path = self.path
        if path in ROUTES:
            status, body, headers = ROUTES[path]
            self.send_body(status, body, headers)
        elif path == "/big.plist":
            # A valid list, padded past any sensible cap, with its length announced.
            self.send_body(200, plist(update_list(40303, pad="x" * BIG_BODY_BYTES)))
        elif path == "/big-unannounced.plist":
            # The same without a length: the client learns the size only while reading.
            self.send_body(200, plist(update_list(40303, pad="x" * BIG_BODY_BYTES)), length=False)
        elif path == "/redirect-http":
            self.send_body(302, b"", {"Location": "http://127.0.0.1:%d/newer.plist" % port})
        elif path == "/redirect-https":
            self.send_body(302, b"", {"Location": "https://127.0.0.1:%d/newer.plist" % self.server.server_address[1]})
        elif path == "/hang":
            # Never answers; the client's time-out ends the wait.
            STOP.wait(LIFETIME_SECONDS)
        else:
            self.send_body(404, b"not here")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # a client that refuses the certificate ends its handshake: nothing to report


class TlsServer(Server):
    """The TLS port: each connection gets its own TLS session, unless it is stalled."""

    def __init__(self, address, handler, context, stall_first):
        super().__init__(address, handler)
        self.context = context
        self.stall_left = stall_first
        self.stalled_open = 0
        self.stalled_total = 0
        self.lock = threading.Lock()

    def report(self):
        print("STALLED %d %d" % (self.stalled_open, self.stalled_total), flush=True)

    def process_request(self, request, client_address):
        # Runs on the accepting thread, so connections are counted in the order they came.
        with self.lock:
            stall = self.stall_left > 0
            if stall:
                self.stall_left -= 1
                self.stalled_open += 1
                self.stalled_total += 1
                self.report()
        if stall:
            threading.Thread(target=self.stall, args=(request,), daemon=True).start()
        else:
            super().process_request(request, client_address)

    def stall(self, sock):
        # The client's hello is read and dropped; no answer ever comes. The connection
        # ends only when the client closes it.
        try:
            while not STOP.is_set():
                if not sock.recv(4096):
                    break
        except OSError:
            pass
        finally:
            sock.close()
            with self.lock:
                self.stalled_open -= 1
                self.report()

    def finish_request(self, request, client_address):
        try:
            request = self.context.wrap_socket(request, server_side=True, do_handshake_on_connect=False)
        except OSError:
            return
        try:
            super().finish_request(request, client_address)
        finally:
            request.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--stall-first", type=int, default=0)
    args = parser.parse_args()

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    plain = Server(("127.0.0.1", 0), Handler)
    server = TlsServer(("127.0.0.1", 0), Handler, context, args.stall_first)
    plain.plain_port = server.plain_port = plain.server_address[1]
    threading.Thread(target=plain.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True).start()
    lifetime = threading.Timer(LIFETIME_SECONDS, server.shutdown)
    lifetime.daemon = True
    lifetime.start()
    print("PORT %d %d" % (server.server_address[1], plain.server_address[1]), flush=True)
    try:
        server.serve_forever(poll_interval=0.2)
    finally:
        STOP.set()


if __name__ == "__main__":
    sys.exit(main())
