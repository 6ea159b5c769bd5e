// The server of ./play.sh --web (tools/serve-web.py): a malformed address
// gets 400 and the server goes on, no address reaches a file outside the
// site (through a link either) and no folder is listed, each file has its
// type (the service worker and the manifest too), and a taken port ends it
// with one line that says how to choose another. Everything on 127.0.0.1.
import assert from 'node:assert/strict';
import { mkdirSync, symlinkSync, writeFileSync } from 'node:fs';
import { connect } from 'node:net';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { scratch, startServer } from './support.mjs';

// The status line and headers of a request sent as raw bytes, so that the
// path reaches the server exactly as written.
function request(port, path) {
  return new Promise((resolve, reject) => {
    const socket = connect(port, '127.0.0.1', () => socket.end(`GET ${path} HTTP/1.0\r\n\r\n`));
    let answer = '';
    socket.on('data', (chunk) => { answer += chunk.toString('latin1'); });
    socket.on('end', () => {
      const [head, body = ''] = answer.split('\r\n\r\n');
      const [status, ...headers] = head.split('\r\n');
      resolve({
        status: Number(status.split(' ')[1]),
        type: (headers.find((line) => /^content-type:/i.test(line)) || '').replace(/^[^:]*:\s*/, ''),
        body,
      });
    });
    socket.on('error', reject);
  });
}

let root, server;
before(async () => {
  // The site, and beside it a folder whose name starts with the site's.
  root = scratch();
  mkdirSync(join(root.path, 'site'));
  mkdirSync(join(root.path, 'site-secret'));
  writeFileSync(join(root.path, 'site', 'index.html'), '<!DOCTYPE html><title>site</title>');
  writeFileSync(join(root.path, 'site', 'quarryfall.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]));
  writeFileSync(join(root.path, 'site', 'quarryfall.js'), '// program');
  writeFileSync(join(root.path, 'site', 'sw.js'), '// worker');
  writeFileSync(join(root.path, 'site', 'manifest.webmanifest'), '{}');
  writeFileSync(join(root.path, 'site', 'icon-192.png'), Buffer.from('89504e470d0a1a0a', 'hex'));
  writeFileSync(join(root.path, 'site-secret', 'key.txt'), 'secret');
  // Links inside the site: out of it, to a folder and to a file, and one
  // that stays in it; and a folder without an index.
  symlinkSync(join(root.path, 'site-secret'), join(root.path, 'site', 'etcdir'));
  symlinkSync(join(root.path, 'site-secret', 'key.txt'), join(root.path, 'site', 'key.txt'));
  symlinkSync('index.html', join(root.path, 'site', 'again.html'));
  mkdirSync(join(root.path, 'site', 'folder'));
  writeFileSync(join(root.path, 'site', 'folder', 'secret-plans.txt'), 'plans');
  server = await startServer(join(root.path, 'site'));
  assert.ok(server.url, server.errors());
});
after(async () => {
  await server.close();
  root.remove();
});

test('each file of the site is served with its type', async () => {
  for (const [path, type] of [['/', 'text/html'], ['/index.html', 'text/html'],
                              ['/quarryfall.wasm', 'application/wasm'], ['/quarryfall.js', 'text/javascript'],
                              ['/sw.js', 'text/javascript'], ['/manifest.webmanifest', 'application/manifest+json'],
                              ['/icon-192.png', 'image/png']]) {
    const answer = await request(server.port, path);
    assert.equal(answer.status, 200, path);
    assert.equal(answer.type.split(';')[0], type, path);
  }
});

test('bad addresses get an error and the server goes on', async () => {
  const cases = [
    ['//', 200],  // the site's root, as "/"
    ['/%', 400],
    ['/%E0%A4%A', 400],
    ['/%E0%A4', 400],
    ['/%zz', 400],
    ['/nothing-here', 404],
    ['/../site-secret/key.txt', 404],
    ['/%2e%2e/site-secret/key.txt', 404],
    ['/..%2fsite-secret/key.txt', 404],
    ['//site-secret/key.txt', 404],
    ['/..\\site-secret\\key.txt', 404],
    ['/etcdir/key.txt', 404],
    ['/etcdir/', 404],
    ['/key.txt', 404],
    ['/again.html', 200],  // a link that stays in the site
    ['/folder/', 404],
    ['/folder/secret-plans.txt', 200],
    ['/%00', 400],
    ['/index.html%00.png', 400],
    ['/folder/%00/', 400],
  ];
  for (const [path, status] of cases) {
    const answer = await request(server.port, path);
    assert.equal(answer.status, status, path);
    assert.doesNotMatch(answer.body, /secret/, path);
    assert.equal((await request(server.port, '/index.html')).status, 200, `the server did not go on after ${path}`);
  }
  assert.doesNotMatch(server.errors(), /Traceback/);
});

test('a taken port ends a second server with one line naming --port', async () => {
  const second = await startServer(join(root.path, 'site'), server.port);
  assert.equal(second.url, undefined);
  assert.notEqual(second.status, 0);
  const lines = second.errors().trim().split('\n');
  assert.equal(lines.length, 1, second.errors());
  assert.match(lines[0], new RegExp(`^Port ${server.port} cannot be used .*\\./play\\.sh --web --port N$`));
  assert.equal((await request(server.port, '/index.html')).status, 200);
});
