#!/usr/bin/env python3
"""Serves the browser build's site on 127.0.0.1 with Python's own static
server (http.server, from the standard library), which maps a path onto the
site by its components, so no address reaches outside it, and gives each file
its type (.wasm as application/wasm, the service worker as JavaScript, the
manifest as application/manifest+json, whatever the machine's own list of
types says).

    python3 tools/serve-web.py [DIRECTORY] [PORT]   (defaults: build/web/site, 8000; port 0: any free one)

Prints the address once it listens. Around the standard server it only adds
what that cannot do: a browser asks again for every file (a rebuilt program
is never mixed with a cached one); an address whose %-escapes are not whole
UTF-8, or that holds a NUL, gets 400; no path whose real path (links
followed) leaves the site is served, and no directory is listed (404); and a
port that cannot be taken ends it with one line that says how to choose
another.
"""

import argparse
import functools
import http.server
import os
import re
import sys
import urllib.parse

PLAY_WITH_PORT = './play.sh --web --port N'
ESCAPE = re.compile(r'%(?![0-9A-Fa-f]{2})')


def well_formed(path):
    """Every '%' starts an escape of two hex digits, the escaped bytes are UTF-8, and no NUL is among them."""
    if ESCAPE.search(path):
        return False
    try:
        decoded = urllib.parse.unquote(path.split('?', 1)[0].split('#', 1)[0], errors='strict')
    except UnicodeDecodeError:
        return False
    return '\0' not in decoded


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png',
        '.webmanifest': 'application/manifest+json',
    }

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


def main():
    parser = argparse.ArgumentParser(description='Serves the browser build of Quarryfall on 127.0.0.1.')
    parser.add_argument('directory', nargs='?', default='build/web/site')
    parser.add_argument('port', nargs='?', type=port_number, default=8000)
    options = parser.parse_args()
    handler = functools.partial(SiteHandler, directory=options.directory)
    try:
        server = http.server.ThreadingHTTPServer(('127.0.0.1', options.port), handler)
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
