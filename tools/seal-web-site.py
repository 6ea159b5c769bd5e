#!/usr/bin/env python3
"""Writes the site's service worker, sw.js, for the build in the site: the
worker's source with its two lines to fill in, BUILD (the cache's name, from
the hash of every file of the build) and SITE (each file with the SHA-256 of
its bytes), filled in. Run last, once the site holds every other file.

    python3 tools/seal-web-site.py SITE WORKER_SOURCE
"""

import hashlib
import json
import pathlib
import sys

WORKER = 'sw.js'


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
        worker = fill_in(source.read_text(encoding='utf-8'), file_hashes(site))
    except (OSError, ValueError) as error:
        print(f'seal-web-site: {error}', file=sys.stderr)
        return 1
    (site / WORKER).write_text(worker, encoding='utf-8')
    return 0


if __name__ == '__main__':
    sys.exit(main())
