"""HTTP on loopback: the recording proxies in front of the sign-in peers and the stand-in for the
image host and the watch pages."""
import http.client
import json
import struct
import threading
import time
import urllib.parse
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from harness.base import write_json


class _QuietServer(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True



def _serve(handler_class, name):
    server = _QuietServer(("127.0.0.1", 0), handler_class)
    thread = threading.Thread(target=server.serve_forever, name=name, daemon=True)
    thread.start()
    return server



class RecordingProxy:
    """Forwards every request to `target` unchanged and records the tokens in the replies, and
    of each request its method, path (without the query) and the client's User-Agent."""

    HOP = {"connection", "keep-alive", "transfer-encoding", "te", "trailer", "upgrade", "proxy-connection"}

    def __init__(self, name, target, tokens):
        self.name = name
        self.target = urllib.parse.urlsplit(target)
        self.requests = []
        proxy = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def _forward(self):
                proxy.requests.append({"method": self.command, "path": urllib.parse.urlsplit(self.path).path,
                                       "userAgent": self.headers.get("User-Agent", "")})
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else None
                headers = {k: v for k, v in self.headers.items() if k.lower() not in proxy.HOP}
                headers["Host"] = proxy.target.netloc
                conn = http.client.HTTPConnection(proxy.target.hostname, proxy.target.port, timeout=30)
                try:
                    conn.request(self.command, self.path, body=body, headers=headers)
                    reply = conn.getresponse()
                    data = reply.read()
                    status, reason, reply_headers = reply.status, reply.reason, reply.getheaders()
                finally:
                    conn.close()
                self._record(data, reply_headers)
                self.send_response(status, reason)
                for k, v in reply_headers:
                    if k.lower() not in proxy.HOP and k.lower() != "content-length":
                        self.send_header(k, v)
                self.send_header("Content-Length", str(len(data)))
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(data)
                self.close_connection = True

            def _record(self, data, reply_headers):
                for k, v in reply_headers:
                    if k.lower() == "location":
                        query = urllib.parse.parse_qs(urllib.parse.urlsplit(v).query)
                        for code in query.get("code", []):
                            tokens.add(f"{proxy.name}:code", code)
                try:
                    tokens.scan_json(proxy.name, json.loads(data.decode("utf-8")))
                except (ValueError, UnicodeDecodeError):
                    pass

            do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_OPTIONS = _forward

        self._server = _serve(Handler, f"proxy-{name}")
        self.base = f"http://127.0.0.1:{self._server.server_address[1]}"

    def close(self):
        self._server.shutdown()
        self._server.server_close()



def _png(width, height, rgb):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    row = b"\x00" + bytes(rgb) * width
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))



class WebHost:
    """Stands in for the image host (/vi/<id>/<name>) and the watch pages (/watch?...), on
    loopback; records every request."""

    IMAGE = _png(480, 360, (200, 40, 40))

    def __init__(self, record_path):
        self._record_path = record_path
        self._lock = threading.Lock()
        self.requests = []
        host = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                url = urllib.parse.urlsplit(self.path)
                host._add({"method": "GET", "path": url.path, "query": urllib.parse.parse_qs(url.query),
                           "at": time.time()})
                if url.path.startswith("/vi/"):
                    self._reply(200, "image/png", host.IMAGE)
                elif url.path == "/watch":
                    self._reply(200, "text/html; charset=utf-8", b"<!doctype html><title>watch</title><p>watch page")
                else:
                    self._reply(404, "text/plain", b"not found")

            def _reply(self, status, kind, data):
                self.send_response(status)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

        self._save()
        self._server = _serve(Handler, "web-host")
        self.base = f"http://127.0.0.1:{self._server.server_address[1]}"

    def _add(self, entry):
        with self._lock:
            self.requests.append(entry)
            self._save()

    def _save(self):
        write_json(self._record_path, {"requests": self.requests})

    def watch_requests(self):
        with self._lock:
            return [r for r in self.requests if r["path"] == "/watch"]

    def close(self):
        self._server.shutdown()
        self._server.server_close()

