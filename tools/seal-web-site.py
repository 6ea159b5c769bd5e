#!/usr/bin/env python3
"""Seals the browser build's site. First it stamps the program and its
script as one build: the stamp (from the hash of the program) goes into
quarryfall.wasm as a custom section of its own and into quarryfall.js in
place of its "quarryfall-build:..." string, so that the page runs a script
only with the program it was made with. Then it writes the site's service
worker, sw.js: the worker's source with its two lines to fill in, BUILD (the
cache's name, from the hash of every file of the build) and SITE (each file
with the SHA-256 of its bytes), filled in. Run last, once the site holds
every other file; a site sealed before (a stamp changed by hand) is sealed
again the same way.

    python3 tools/seal-web-site.py SITE WORKER_SOURCE
"""

import hashlib
import json
import pathlib
import re
import sys

WORKER = 'sw.js'
PROGRAM = 'quarryfall.wasm'
SCRIPT = 'quarryfall.js'
STAMP_SECTION = b'quarryfall-build'
SCRIPT_STAMP = re.compile(rb'quarryfall-build:(?:unstamped|[0-9a-f]{16})')
WASM_HEADER = b'\0asm\1\0\0\0'


def leb128(number):
    out = bytearray()
    while True:
        byte, number = number & 0x7f, number >> 7
        out.append(byte | (0x80 if number else 0))
        if not number:
            return bytes(out)


def read_leb128(data, at):
    number = shift = 0
    while True:
        if at >= len(data):
            raise ValueError(f'{PROGRAM} ends inside a number')
        byte = data[at]
        number |= (byte & 0x7f) << shift
        at, shift = at + 1, shift + 7
        if not byte & 0x80:
            return number, at


def sections(program):
    """Each section of a WebAssembly module: its bytes, and its name when it is a custom section."""
    if not program.startswith(WASM_HEADER):
        raise ValueError(f'{PROGRAM} is not a WebAssembly module')
    at = len(WASM_HEADER)
    while at < len(program):
        start, kind = at, program[at]
        size, body = read_leb128(program, at + 1)
        at = body + size
        if at > len(program):
            raise ValueError(f'{PROGRAM} ends inside a section')
        name = None
        if kind == 0:
            length, text = read_leb128(program, body)
            name = program[text:text + length]
        yield program[start:at], name


def without_stamp(program):
    return WASM_HEADER + b''.join(bytes_ for bytes_, name in sections(program) if name != STAMP_SECTION)


def stamp_section(stamp):
    body = leb128(len(STAMP_SECTION)) + STAMP_SECTION + stamp.encode()
    return b'\0' + leb128(len(body)) + body


def stamp_build(site):
    """The stamp of the program, in the program and in its script."""
    program = without_stamp((site / PROGRAM).read_bytes())
    stamp = hashlib.sha256(program).hexdigest()[:16]
    script = (site / SCRIPT).read_bytes()
    if len(SCRIPT_STAMP.findall(script)) != 1:
        raise ValueError(f'{SCRIPT} has not one "quarryfall-build:..." string to stamp')
    (site / PROGRAM).write_bytes(program + stamp_section(stamp))
    (site / SCRIPT).write_bytes(SCRIPT_STAMP.sub(b'quarryfall-build:' + stamp.encode(), script))


def file_hashes(site):
    """Every file of the site but the worker, by its path in the site."""
    return {path.relative_to(site).as_posix(): hashlib.sha256(path.read_bytes()).hexdigest()
            for path in sorted(site.rglob('*')) if path.is_file() and path.relative_to(site).as_posix() != WORKER}


def build_name(hashes):
    whole = hashlib.sha256(''.join(f'{name}\0{digest}\n' for name, digest in sorted(hashes.items())).encode())
    return whole.hexdigest()[:16]


def fill_in(source, hashes):
    lines = source.split('\n')
    filled = {"const BUILD = '';": f"const BUILD = '{build_name(hashes)}';",
              'const SITE = {};': 'const SITE = ' + json.dumps(hashes, indent=2) + ';'}
    for blank, line in filled.items():
        if lines.count(blank) != 1:
            raise ValueError(f'the worker\'s source has not one line "{blank}"')
        lines[lines.index(blank)] = line
    return '\n'.join(lines)


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().split('\n\n')[-1].strip(), file=sys.stderr)
        return 2
    site, source = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    try:
        stamp_build(site)
        worker = fill_in(source.read_text(encoding='utf-8'), file_hashes(site))
    except (OSError, ValueError) as error:
        print(f'seal-web-site: {error}', file=sys.stderr)
        return 1
    (site / WORKER).write_text(worker, encoding='utf-8')
    return 0


if __name__ == '__main__':
    sys.exit(main())
