// The server of ./play.sh --web (quarryfall-board --no-board): a malformed
// address gets 400 and the server goes on, no address reaches a file outside
// the site (through a link either) and no folder is listed, each file has its
// type (the service worker and the manifest too) and is asked for again by
// the browser, a quiet connection is closed, connections beyond its places
// wait in a listen queue long enough for a burst, neither threads nor
// descriptors run out, and a taken port ends it with one line that names
// the port. Everything on 127.0.0.1.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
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
      const header = (name) => (headers.find((line) => line.toLowerCase().startsWith(name + ':')) || '')
        .replace(/^[^:]*:\s*/, '');
      resolve({ status: Number(status.split(' ')[1]), type: header('content-type'), cache: header('cache-control'), body });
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

// A browser asks again for every file (no-cache), so that a rebuilt program
// is never mixed with a cached one.
test('each file of the site is served with its type, to be asked for again', async () => {
  for (const [path, type] of [['/', 'text/html'], ['/index.html', 'text/html'],
                              ['/quarryfall.wasm', 'application/wasm'], ['/quarryfall.js', 'text/javascript'],
                              ['/sw.js', 'text/javascript'], ['/manifest.webmanifest', 'application/manifest+json'],
                              ['/icon-192.png', 'image/png']]) {
    const answer = await request(server.port, path);
    assert.equal(answer.status, 200, path);
    assert.equal(answer.type.split(';')[0], type, path);
    assert.equal(answer.cache, 'no-cache', path);
  }
});

test('bad addresses get an error and the server goes on', async () => {
  const cases = [
    ['//', 404],
    ['/%', 400],
    ['/%E0%A4%A', 400],
    ['/%E0%A4', 404],  // bytes that are no UTF-8: no name of the site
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
    // With the board off there is no API, only the site.
    ['/api/boards', 404],
    ['/board', 404],
  ];
  for (const [path, status] of cases) {
    const answer = await request(server.port, path);
    assert.equal(answer.status, status, path);
    assert.doesNotMatch(answer.body, /secret/, path);
    assert.equal((await request(server.port, '/index.html')).status, 200, `the server did not go on after ${path}`);
  }
  assert.equal(server.errors(), '');
});

test('a taken port ends a second server with one line naming the port', async () => {
  const second = await startServer(join(root.path, 'site'), server.port);
  assert.equal(second.url, undefined);
  assert.notEqual(second.status, 0);
  const lines = second.errors().trim().split('\n');
  assert.equal(lines.length, 1, second.errors());
  assert.match(lines[0], new RegExp(`cannot listen on 127\\.0\\.0\\.1 port ${server.port} \\(taken`));
  assert.equal((await request(server.port, '/index.html')).status, 200);
});

// ---- connections that hold the server -----------------------------------------

// A connection to the server, and what became of it: connected, the bytes
// it was answered, closed.
function open(port) {
  const socket = connect(port, '127.0.0.1');
  const state = { socket, connected: false, closed: false, answer: '' };
  socket.on('connect', () => { state.connected = true; });
  socket.on('data', (chunk) => { state.answer += chunk.toString('latin1'); });
  socket.on('close', () => { state.closed = true; });
  socket.on('error', () => {});
  return state;
}

// Waits until `done` holds, at most `seconds`: a bound for a test that
// fails, not a measure of speed.
async function waitUntil(done, seconds, what) {
  for (const end = Date.now() + seconds * 1000; !done();) {
    if (Date.now() > end) assert.fail(`${what} within ${seconds} s`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

const threadsOf = (pid) => Number(/^Threads:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
const cpuSecondsOf = (pid) => {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /, '').split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;
};

async function withServer(settings, run) {
  const served = await startServer(join(root.path, 'site'), 0, settings);
  assert.ok(served.url, served.errors());
  const sockets = [];
  try {
    await run(served, (socket) => { sockets.push(socket); return socket; });
  } finally {
    for (const { socket } of sockets) socket.destroy();
    process.kill(served.pid, 'SIGCONT');
    await served.close();
  }
  assert.equal(served.errors(), '');
}

const ANSWERED = /^HTTP\/1\.[01] 200 /;

test('a quiet connection is closed unanswered, and a trickling one cannot hold more than its address\'s places', async () => {
  await withServer({ options: ['--quiet-seconds', '1', '--connections-per-address', '4'] }, async (served, held) => {
    const idle = held(open(served.port));
    const trickling = Array.from({ length: 3 }, () => held(open(served.port)));
    for (const connection of trickling) connection.socket.write('GET /index.html HTTP/1.0\r\n');
    const drip = setInterval(() => {
      for (const connection of trickling) if (!connection.closed) connection.socket.write('X-Drip: 1\r\n');
    }, 200);
    try {
      await waitUntil(() => idle.closed, 20, 'the server did not close the quiet connection');
      // The address's places are taken: one more is refused at once.
      const more = held(open(served.port));
      await waitUntil(() => more.closed, 20, 'the server did not refuse a connection beyond the address\'s places');
      assert.equal(more.answer, '');
    } finally {
      clearInterval(drip);
    }
    assert.equal(idle.answer, '');
    for (const connection of trickling) connection.socket.destroy();
    await waitUntil(() => trickling.every((c) => c.closed), 20, 'the trickling connections did not close');
    assert.equal((await request(served.port, '/index.html')).status, 200);
  });
});

test('connections beyond the server\'s places wait for one, and its threads stay as few as it was given', async () => {
  await withServer({ options: ['--connections', '16', '--connections-per-address', '1000', '--threads', '4'] },
                   async (served, held) => {
    const idle = Array.from({ length: 100 }, () => held(open(served.port)));
    await waitUntil(() => idle.every((connection) => connection.connected), 20, 'not every connection got through');
    let most = 0;
    for (let look = 0; look < 10; ++look) {
      most = Math.max(most, threadsOf(served.pid));
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    // The main thread, the four that answer and the watch of the requests'
    // deadlines, whatever the connections.
    assert.ok(most <= 1 + 4 + 1, `${most} threads for 100 connections`);
    // Each place freed is taken by the next connection waiting.
    for (const connection of idle) connection.socket.write('GET /index.html HTTP/1.0\r\n\r\n');
    await waitUntil(() => idle.every((connection) => connection.closed), 30, 'not every connection was answered');
    assert.ok(idle.every((connection) => ANSWERED.test(connection.answer)));
  });
});

test('a burst of connections waits in the listen queue while the server takes none', async () => {
  await withServer({ options: ['--connections-per-address', '1000'] }, async (served, held) => {
    process.kill(served.pid, 'SIGSTOP');
    const burst = Array.from({ length: 200 }, () => held(open(served.port)));
    await waitUntil(() => burst.every((connection) => connection.connected), 10,
                    'the listen queue did not take the whole burst');
    process.kill(served.pid, 'SIGCONT');
    for (const connection of burst) connection.socket.write('GET /index.html HTTP/1.0\r\n\r\n');
    await waitUntil(() => burst.every((connection) => connection.closed), 30, 'not every connection was answered');
    assert.ok(burst.every((connection) => ANSWERED.test(connection.answer)));
  });
});

test('a server short of descriptors serves again once idle connections time out, without spinning', async (t) => {
  await withServer({ options: ['--quiet-seconds', '1', '--connections-per-address', '1000'], descriptors: 64 },
                   async (served, held) => {
    const idle = Array.from({ length: 80 }, () => held(open(served.port)));
    await new Promise((resolve) => setTimeout(resolve, 500));
    const cpuBefore = cpuSecondsOf(served.pid), started = Date.now();
    const asking = held(open(served.port));
    asking.socket.write('GET /index.html HTTP/1.0\r\n\r\n');
    await waitUntil(() => asking.closed, 60, 'the request was not answered');
    assert.match(asking.answer, ANSWERED);
    t.diagnostic(`${idle.filter((c) => c.closed).length} of 80 idle connections closed; the server used ` +
                 `${(cpuSecondsOf(served.pid) - cpuBefore).toFixed(2)} s of CPU in ${((Date.now() - started) / 1000).toFixed(1)} s`);
  });
});
