// The page as the desktop host shows it, without the window: a bridge object in the page whose
// calls go to a real host process (`fennel-desktop --calls`), one reply per call, with its files
// in a folder of the test's own.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { createServer, request as httpRequest } from 'node:http';
import { createInterface } from 'node:readline';
import { freePort, repo } from './harness.mjs';

export const desktopBinary =
  process.env.FENNEL_DESKTOP_BIN ?? join(repo, 'build/bin/fennel-desktop');
export const hasDesktopHost = existsSync(desktopBinary);

/**
 * Starts a host whose data folder is `<configHome>/com.fennel.app`; `saveTo` is where its save
 * dialog answers (the writer's choice). `stop()` kills it, as a crash or a quit would.
 */
export function startHost({ configHome, saveTo }) {
  const args = saveTo ? ['--save-to', saveTo, '--calls'] : ['--calls'];
  const child = spawn(desktopBinary, args, {
    env: { ...process.env, XDG_CONFIG_HOME: configHome },
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const waiting = [];
  createInterface({ input: child.stdout }).on('line', (line) =>
    waiting.shift()?.(JSON.parse(line)),
  );
  return {
    dataFolder: join(configHome, 'com.fennel.app'),
    call(message) {
      return new Promise((answer, fail) => {
        if (child.exitCode !== null || child.signalCode !== null)
          return fail(new Error('host gone'));
        waiting.push(answer);
        child.stdin.write(JSON.stringify(message) + '\n');
      });
    },
    stop() {
      return new Promise((done) => {
        if (child.exitCode !== null || child.signalCode !== null) return done();
        child.once('exit', done);
        child.kill('SIGKILL');
      });
    },
  };
}

/** Where the test bridge posts its calls: a path of the page's own origin, answered by the test. */
const kHostCallPath = '/__fennel-host-call';

/**
 * Pages of `app`'s browser opened after this carry the bridge object, its calls answered by
 * whatever host `currentHost()` gives at the time (so a test can restart the host under a page).
 *
 * The page is then served through a relay in front of the server, on the same origin, which
 * answers the bridge's calls itself. A call travels as a `keepalive` request when it is small
 * enough: like the real host's message channel, it still reaches the host when the page sends
 * it as it goes (a reload, a navigation, the tab closed). `app.base` becomes the relay's.
 */
export async function withDesktopBridge(app, currentHost) {
  const upstream = new URL(app.base);
  const relay = createServer((request, response) => {
    if (request.method === 'POST' && request.url === kHostCallPath) {
      const chunks = [];
      request.on('data', (chunk) => chunks.push(chunk));
      request.on('end', async () => {
        try {
          const reply = await currentHost().call(JSON.parse(Buffer.concat(chunks).toString()));
          response.writeHead(200, { 'Content-Type': 'application/json' });
          response.end(JSON.stringify(reply));
        } catch (error) {
          response.writeHead(502);
          response.end(String(error));
        }
      });
      return;
    }
    const forward = httpRequest(
      {
        host: upstream.hostname,
        port: upstream.port,
        path: request.url,
        method: request.method,
        headers: { ...request.headers, host: upstream.host },
      },
      (answer) => {
        response.writeHead(answer.statusCode ?? 502, answer.headers);
        answer.pipe(response);
      },
    );
    forward.on('error', () => response.destroy());
    request.pipe(forward);
  });
  const port = await freePort();
  await new Promise((ready) => relay.listen(port, '127.0.0.1', ready));
  app.base = `http://127.0.0.1:${port}`;
  const stopApp = app.stop.bind(app);
  app.stop = async () => {
    relay.closeAllConnections();
    await new Promise((done) => relay.close(done));
    await stopApp();
  };

  await app.browser.addInitScript((path) => {
    const capabilities = Object.freeze({
      saveFile: true,
      copyText: true,
      openExternal: true,
      backupFile: true,
      autosaveFile: true,
      saveBinary: true,
    });
    // Browsers refuse a keepalive request over 64 KiB; larger calls are never made as a page goes.
    const kKeepaliveLimit = 60_000;
    const call = async (message) => {
      if (message === undefined) throw new Error('shell call needs its message');
      const body = JSON.stringify(message);
      const response = await fetch(path, {
        method: 'POST',
        body,
        keepalive: body.length < kKeepaliveLimit,
      });
      if (!response.ok) throw new Error(await response.text());
      return response.json();
    };
    Object.defineProperty(window, '__FENNEL_SHELL__', {
      value: Object.freeze({
        platform: 'linux',
        shell: 'test',
        version: '0.1.21',
        // The service the page talks to is the test's own, so a pulse or an update check
        // (sent 2 s after a start) stays on loopback however long a test runs.
        apiBase: location.origin,
        linkBase: 'https://fennel.app',
        capabilities,
        call,
      }),
    });
  }, kHostCallPath);
}
