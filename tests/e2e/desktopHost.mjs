// The page as the desktop host shows it, without the window: a bridge object in the page whose
// calls go to a real host process (`fennel-desktop --calls`), one reply per call, with its files
// in a folder of the test's own.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { repo } from './harness.mjs';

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

/**
 * Pages of `context` opened after this carry the bridge object, its calls answered by whatever
 * host `currentHost()` gives at the time (so a test can restart the host under a page).
 */
export async function withDesktopBridge(context, currentHost) {
  await context.exposeBinding('__fennelHostCall', (_source, message) =>
    currentHost().call(message),
  );
  await context.addInitScript(() => {
    const capabilities = Object.freeze({
      saveFile: true,
      copyText: true,
      openExternal: true,
      backupFile: true,
      autosaveFile: true,
      saveBinary: true,
    });
    Object.defineProperty(window, '__FENNEL_SHELL__', {
      value: Object.freeze({
        platform: 'linux',
        shell: 'test',
        version: '0.1.21',
        apiBase: 'https://fennel.app',
        linkBase: 'https://fennel.app',
        capabilities,
        call: (message) => window.__fennelHostCall(message),
      }),
    });
  });
}
