#!/usr/bin/env bash
# Serves build-web/dist/ as a phone should get it: each file's precompressed copy (.br, else
# .gz, as the browser accepts) with its Content-Encoding, .wasm as application/wasm, the page
# cross-origin isolated, nothing outside the folder.
#
#   ./scripts/serve-web.sh [PORT] [DIR]      PORT 8000 by default (0: any free one), all addresses
#
# HANDHOLD_SERVE_BIND  the address to listen on (default every address; 127.0.0.1 for this
#                      machine only)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
port="${1:-8000}"
dir="$(cd "${2:-$root/build-web/dist}" && pwd)"
exec python3 - "$port" "$dir" "${HANDHOLD_SERVE_BIND:-}" <<'PY'
import http.server, os, sys

port, root, bind = int(sys.argv[1]), os.path.realpath(sys.argv[2]), sys.argv[3]
types = {".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
         ".data": "application/octet-stream", ".webmanifest": "application/manifest+json",
         ".svg": "image/svg+xml", ".png": "image/png", ".json": "application/json",
         ".txt": "text/plain; charset=utf-8", "": "text/plain; charset=utf-8"}
codings = [("br", ".br"), ("gzip", ".gz")]

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def file_for(self):
        rel = self.path.split("?", 1)[0].split("#", 1)[0]
        rel = http.server.urllib.parse.unquote(rel).lstrip("/") or "index.html"
        path = os.path.realpath(os.path.join(root, rel))
        if not path.startswith(root + os.sep) or not os.path.isfile(path):
            return None
        return path

    def send_file(self, head):
        path = self.file_for()
        if path is None:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        accepted = {c.split(";")[0].strip() for c in self.headers.get("Accept-Encoding", "").split(",")}
        body, coding = path, None
        for name, suffix in codings:
            if name in accepted and os.path.isfile(path + suffix):
                body, coding = path + suffix, name
                break
        self.send_response(200)
        self.send_header("Content-Type", types.get(os.path.splitext(path)[1], "application/octet-stream"))
        if coding:
            self.send_header("Content-Encoding", coding)
        self.send_header("Vary", "Accept-Encoding")
        # Cross-origin isolated: the page's clock reads to 5 us instead of 100 (its frame times),
        # and nothing it loads comes from elsewhere.
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cache-Control", "no-cache")
        self.send_header("Content-Length", str(os.path.getsize(body)))
        self.end_headers()
        if not head:
            with open(body, "rb") as f:
                while chunk := f.read(64 * 1024):
                    self.wfile.write(chunk)

    def do_GET(self):
        try:
            self.send_file(False)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def do_HEAD(self):
        self.send_file(True)

    def log_message(self, *args):
        pass

class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, address):
        # A browser that drops a connection (a reload, a closed tab) is no fault of ours.
        if not isinstance(sys.exc_info()[1], (ConnectionError, TimeoutError)):
            super().handle_error(request, address)

server = Server((bind, port), Handler)
host = bind or "0.0.0.0"
print(f"serving {root} on http://{host}:{server.server_address[1]}/", flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
PY
