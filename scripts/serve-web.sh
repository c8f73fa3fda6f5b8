#!/usr/bin/env bash
# Serves build-web/dist/ as a phone should get it: each file's precompressed copy (.br, else
# .gz, as the browser accepts) with its Content-Encoding, .wasm as application/wasm, the page
# cross-origin isolated, validators on every file and content-named files cached for good,
# nothing but regular files inside the folder.
#
#   ./scripts/serve-web.sh [--lan] [PORT] [DIR]
#
# PORT is 8000 by default (0: any free one). The server listens on this machine only
# (127.0.0.1); --lan listens on every address, so a phone on the local network can play.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bind=127.0.0.1
if [[ ${1:-} == --lan ]]; then
  bind=0.0.0.0
  shift
fi
port="${1:-8000}"
dir="$(cd "${2:-$root/build-web/dist}" && pwd)"
exec python3 - "$port" "$dir" "$bind" <<'PY'
import email.utils, hashlib, http.server, os, re, socket, stat, sys, threading, time, urllib.parse

port, root, bind = int(sys.argv[1]), os.path.realpath(sys.argv[2]), sys.argv[3]
types = {".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
         ".data": "application/octet-stream", ".webmanifest": "application/manifest+json",
         ".svg": "image/svg+xml", ".png": "image/png", ".json": "application/json",
         ".txt": "text/plain; charset=utf-8", "": "text/plain; charset=utf-8"}
codings = [("br", ".br"), ("gzip", ".gz")]
# A request's line and headers must be in this long after its first byte (or the connection's
# start); an idle keep-alive connection is closed after the other.
header_seconds, idle_seconds = 10.0, 30.0
# A download ends only when the client takes nothing for this long: a slow phone is no fault.
stall_seconds = 60.0
chunk = 16 * 1024
# build-web.sh names the files a version needs after their contents: name.0123456789ab.ext.
content_named = re.compile(r"\.[0-9a-f]{12}\.[a-z]+$")


class BadPath(Exception):
    pass


def relative_path(target):
    """The request target as a path inside the folder; BadPath for what no file can be named."""
    path = target.split("?", 1)[0].split("#", 1)[0]
    if not path.startswith("/"):
        raise BadPath()
    try:
        rel = urllib.parse.unquote(path, errors="strict")
    except UnicodeDecodeError:
        raise BadPath()
    parts = [p for p in rel.split("/") if p]
    if any(p in (".", "..") or any(ord(c) < 32 or c == "\\" for c in p) for p in parts):
        raise BadPath()
    return "/".join(parts) or "index.html"


def regular_inside(path):
    """The real path when it is a regular file inside the folder (after any links), else None."""
    real = os.path.realpath(path)
    if not real.startswith(root + os.sep):
        return None
    try:
        st = os.stat(real)
    except OSError:
        return None
    return real if stat.S_ISREG(st.st_mode) else None


def accepted_codings(header):
    """The codings the client takes: those named without q=0 (RFC 9110 12.5.3)."""
    out = set()
    for item in header.split(","):
        name, *params = [p.strip() for p in item.split(";")]
        q = 1.0
        for p in params:
            if p.lower().startswith("q="):
                try:
                    q = float(p[2:])
                except ValueError:
                    q = 0.0
        if name and q > 0:
            out.add(name.lower())
    return out


etags, etags_lock = {}, threading.Lock()


def etag_of(path, st):
    key = (path, st.st_mtime_ns, st.st_size)
    with etags_lock:
        if key not in etags:
            h = hashlib.sha256()
            with open(path, "rb") as f:
                while block := f.read(1 << 20):
                    h.update(block)
            etags[key] = '"' + h.hexdigest()[:32] + '"'
        return etags[key]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def handle(self):
        # One deadline per request, enforced by shutting the socket: a socket timeout counts
        # per read, and a client sending a byte every few seconds would pass any of those.
        self.close_connection = False
        first = True
        while not self.close_connection:
            if not first:
                self.connection.settimeout(idle_seconds)
                try:
                    if not self.rfile.peek(1):
                        return
                except OSError:
                    return
            first = False
            timer = threading.Timer(header_seconds, self.cut)
            timer.daemon = True
            timer.start()
            self.connection.settimeout(header_seconds)
            self.headers_in = timer
            try:
                self.handle_one_request()
            except OSError:
                return
            finally:
                timer.cancel()

    def cut(self):
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def parse_request(self):
        ok = super().parse_request()
        # The headers are in: the rest of the request's time is the download's.
        self.headers_in.cancel()
        self.connection.settimeout(stall_seconds)
        return ok

    def empty(self, code, extra=()):
        self.send_response(code)
        for name, value in extra:
            self.send_header(name, value)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def send_file(self, head):
        try:
            rel = relative_path(self.path)
        except BadPath:
            self.close_connection = True
            self.empty(400, [("Connection", "close")])
            return
        path = regular_inside(os.path.join(root, rel))
        if path is None:
            self.empty(404)
            return
        accepted = accepted_codings(self.headers.get("Accept-Encoding", ""))
        body, coding = path, None
        for name, suffix in codings:
            sibling = regular_inside(path + suffix) if name in accepted else None
            if sibling:
                body, coding = sibling, name
                break
        st = os.stat(body)
        etag = etag_of(body, st)
        modified = email.utils.formatdate(st.st_mtime, usegmt=True)
        headers = [("Content-Type", types.get(os.path.splitext(path)[1], "application/octet-stream")),
                   ("Vary", "Accept-Encoding"), ("ETag", etag), ("Last-Modified", modified),
                   # Cross-origin isolated: the page's clock reads to 5 us instead of 100 (its
                   # frame times), and nothing it loads comes from elsewhere.
                   ("Cross-Origin-Opener-Policy", "same-origin"),
                   ("Cross-Origin-Embedder-Policy", "require-corp"),
                   ("Cache-Control", "public, max-age=31536000, immutable"
                    if content_named.search(os.path.basename(path)) else "no-cache")]
        if coding:
            headers.append(("Content-Encoding", coding))
        if self.not_modified(etag, st):
            self.empty(304, [h for h in headers if h[0] != "Content-Type"])
            return
        self.send_response(200)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(st.st_size))
        self.end_headers()
        if not head:
            with open(body, "rb") as f:
                while block := f.read(chunk):
                    self.wfile.write(block)

    def not_modified(self, etag, st):
        match = self.headers.get("If-None-Match")
        if match is not None:
            return etag in [t.strip().removeprefix("W/") for t in match.split(",")] or match.strip() == "*"
        since = self.headers.get("If-Modified-Since")
        if since:
            try:
                return int(st.st_mtime) <= email.utils.parsedate_to_datetime(since).timestamp()
            except (TypeError, ValueError):
                return False
        return False

    def do_GET(self):
        self.send_file(False)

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
print(f"serving {root} on http://{bind}:{server.server_address[1]}/", flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
PY
