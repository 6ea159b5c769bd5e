#!/usr/bin/env python3
"""Serves the browser build's site on 127.0.0.1 with Python's own static
server (http.server, from the standard library), which maps a path onto the
site by its components and gives each file its type (.wasm as
application/wasm, the service worker as JavaScript, the manifest as
application/manifest+json, whatever the machine's own list of types says).

    python3 tools/serve-web.py [DIRECTORY] [PORT]   (defaults: build/web/site, 8000; port 0: any free one)

Prints the address once it listens. Around the standard server it adds what
that cannot do: a browser asks again for every file (a rebuilt program is
never mixed with a cached one); an address whose %-escapes are not whole
UTF-8, or that holds a NUL, gets 400; no path whose real path (links
followed) leaves the site is served, and no directory is listed (404); a
connection must send its whole request within a few seconds of opening (an
idle or a trickling one is closed) and take its answer at a pace; only so
many connections are served at once, the others waiting in a listen queue
long enough for a browser and the tests, so that neither threads nor
descriptors run out; and a port that cannot be taken ends it with one line
that says how to choose another. The tests pass --head-seconds to see the
deadline at work sooner.
"""

import argparse
import functools
import http.server
import os
import re
import resource
import socket
import sys
import threading
import time
import urllib.parse

PLAY_WITH_PORT = './play.sh --web --port N'
ESCAPE = re.compile(r'%(?![0-9A-Fa-f]{2})')

# A request's head must come whole this long after the connection opened.
HEAD_SECONDS = 10
# Each send of an answer, and each read, may wait this long for the client.
PACE_SECONDS = 30
# Connections waiting to be taken while every place is busy: a browser
# opens a handful at once, the tests a few dozen.
LISTEN_QUEUE = 128
# Descriptors kept for the server itself; each connection takes two (its
# socket and the file it sends).
OWN_DESCRIPTORS = 16
MOST_CONNECTIONS = 64
# When the system has no descriptor to give for a connection, the server
# waits this long before it tries again, instead of trying without end.
ACCEPT_RETRY_SECONDS = 0.1


def well_formed(path):
    """Every '%' starts an escape of two hex digits, the escaped bytes are UTF-8, and no NUL is among them."""
    if ESCAPE.search(path):
        return False
    try:
        decoded = urllib.parse.unquote(path.split('?', 1)[0].split('#', 1)[0], errors='strict')
    except UnicodeDecodeError:
        return False
    return '\0' not in decoded


def connections_allowed():
    """As many connections as the descriptors allow, at most MOST_CONNECTIONS."""
    soft, _ = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft == resource.RLIM_INFINITY:
        return MOST_CONNECTIONS
    return max(1, min(MOST_CONNECTIONS, (soft - OWN_DESCRIPTORS) // 2))


class HeadDeadlines:
    """The connections whose request head has not come whole, each with the
    time by which it must; one thread shuts those that are late, which ends
    the read waiting on them."""

    def __init__(self):
        self.changed = threading.Condition()
        self.deadlines = {}
        threading.Thread(target=self.watch, daemon=True).start()

    def expect(self, connection, seconds):
        with self.changed:
            self.deadlines[connection] = time.monotonic() + seconds
            self.changed.notify()

    def arrived(self, connection):
        with self.changed:
            self.deadlines.pop(connection, None)

    def watch(self):
        with self.changed:
            while True:
                now = time.monotonic()
                for connection in [c for c, deadline in self.deadlines.items() if deadline <= now]:
                    del self.deadlines[connection]
                    try:
                        connection.shutdown(socket.SHUT_RDWR)
                    except OSError:
                        pass
                nearest = min(self.deadlines.values(), default=None)
                self.changed.wait(None if nearest is None else nearest - now)


class SiteServer(http.server.ThreadingHTTPServer):
    request_queue_size = LISTEN_QUEUE

    def __init__(self, address, handler, head_seconds, max_connections):
        super().__init__(address, handler)
        self.head_seconds = head_seconds
        self.places = threading.BoundedSemaphore(max_connections)
        self.heads = HeadDeadlines()

    def get_request(self):
        # A connection is taken only when a place is free; until then it
        # waits in the listen queue.
        self.places.acquire()
        try:
            return super().get_request()
        except OSError:
            self.places.release()
            time.sleep(ACCEPT_RETRY_SECONDS)
            raise

    def shutdown_request(self, request):
        try:
            super().shutdown_request(request)
        finally:
            self.heads.arrived(request)
            self.places.release()

    def handle_error(self, request, client_address):
        error = sys.exc_info()[1]
        if isinstance(error, (ConnectionError, TimeoutError)):
            print(f'{client_address[0]} - - connection ended: {error}', file=sys.stderr)
        else:
            super().handle_error(request, client_address)


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png',
        '.webmanifest': 'application/manifest+json',
    }
    timeout = PACE_SECONDS

    def handle_one_request(self):
        self.server.heads.expect(self.connection, self.server.head_seconds)
        super().handle_one_request()

    def parse_request(self):
        whole = super().parse_request()
        self.server.heads.arrived(self.connection)
        return whole

    def leaves_site(self, path):
        site = os.path.realpath(self.directory)
        return os.path.commonpath([site, os.path.realpath(path)]) != site

    def send_head(self):
        if not well_formed(self.path):
            self.send_error(http.HTTPStatus.BAD_REQUEST, 'Malformed address')
            return None
        path = self.translate_path(self.path)
        shown = [path] + ([os.path.join(path, 'index.html'), os.path.join(path, 'index.htm')]
                          if os.path.isdir(path) else [])
        if any(self.leaves_site(name) for name in shown):
            self.send_error(http.HTTPStatus.NOT_FOUND, 'File not found')
            return None
        return super().send_head()

    def list_directory(self, path):
        self.send_error(http.HTTPStatus.NOT_FOUND, 'File not found')
        return None

    def end_headers(self):
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()


def port_number(text):
    port = int(text)
    if not 0 <= port <= 65535:
        raise argparse.ArgumentTypeError('a port is 0 to 65535')
    return port


def head_seconds(text):
    seconds = float(text)
    if not 0 < seconds <= 3600:
        raise argparse.ArgumentTypeError('from above 0 to 3600 seconds')
    return seconds


def main():
    parser = argparse.ArgumentParser(description='Serves the browser build of Quarryfall on 127.0.0.1.')
    parser.add_argument('directory', nargs='?', default='build/web/site')
    parser.add_argument('port', nargs='?', type=port_number, default=8000)
    parser.add_argument('--head-seconds', type=head_seconds, default=HEAD_SECONDS,
                        help=f'how long a connection may take to send its request (default {HEAD_SECONDS})')
    options = parser.parse_args()
    handler = functools.partial(SiteHandler, directory=options.directory)
    try:
        server = SiteServer(('127.0.0.1', options.port), handler, options.head_seconds, connections_allowed())
    except OSError as error:
        print(f'Port {options.port} cannot be used ({error.strerror}): '
              f'choose another with {PLAY_WITH_PORT}', file=sys.stderr)
        return 1
    print(f'Quarryfall is at http://127.0.0.1:{server.server_address[1]}/ (Ctrl+C stops)', flush=True)
    with server:
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == '__main__':
    sys.exit(main())
