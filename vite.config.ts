import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import type { Plugin } from 'vite';
import { defineConfig } from 'vitest/config';
import { dashboardHtml } from './pulse/build.ts';
import { iconFiles } from './web/tools/icons.ts';
import { courierPrimeWoff2, courierPrimeWoff2Names } from './web/tools/screenFont.ts';

const root = resolve(import.meta.dirname);

/**
 * Files made at build time rather than kept in the tree: the screen font, the icons and the
 * self-contained usage dashboard.
 */
function generatedAssets(): Plugin {
  let files: Record<string, string | Buffer> | undefined;
  const all = () =>
    (files ??= {
      ...courierPrimeWoff2(root),
      ...iconFiles(),
      'pulse.html': dashboardHtml(root),
    });
  const kTypes: Record<string, string> = {
    woff2: 'font/woff2',
    png: 'image/png',
    svg: 'image/svg+xml',
    html: 'text/html; charset=utf-8',
  };
  return {
    name: 'fennel-generated-assets',
    configureServer(server) {
      server.middlewares.use((request, response, next) => {
        const file = all()[(request.url ?? '').split('?')[0]!.slice(1)];
        if (file === undefined) return next();
        response.setHeader('Content-Type', kTypes[request.url!.split('.').pop()!] ?? '');
        response.end(file);
      });
    },
    generateBundle() {
      for (const [fileName, source] of Object.entries(all())) {
        this.emitFile({ type: 'asset', fileName, source });
      }
    },
  };
}

/** The service's main web origin and its former web-build origin, which may hand a script in. */
const importOrigins = (
  process.env.FENNEL_IMPORT_ORIGINS ?? 'https://fennel.page,https://write.fennel.page'
)
  .split(',')
  .map((origin) => origin.trim())
  .filter((origin) => origin !== '');

/**
 * The page's entry is compiled as it loads, not one function at a time on first call: the
 * first long script opened would otherwise compile the editor and the screen's code on its
 * way to the first page.
 */
function compiledOnLoad(): Plugin {
  return {
    name: 'fennel-compiled-on-load',
    generateBundle(_options, bundle) {
      for (const chunk of Object.values(bundle)) {
        if (chunk.type === 'chunk' && chunk.isEntry && chunk.name === 'index') {
          chunk.code = `//# allFunctionsCalledOnLoad\n${chunk.code}`;
        }
      }
    },
  };
}

/** The one place the version is written is the native build's project() line. */
function projectVersion(): string {
  const cmake = readFileSync(join(root, 'CMakeLists.txt'), 'utf8');
  const version = /project\(fennel VERSION ([0-9.]+)/.exec(cmake)?.[1];
  if (version === undefined) throw new Error('CMakeLists.txt declares no project version');
  return version;
}

export default defineConfig({
  root: join(root, 'web'),
  define: {
    __FENNEL_IMPORT_ORIGINS__: JSON.stringify(importOrigins),
    __FENNEL_VERSION__: JSON.stringify(projectVersion()),
  },
  publicDir: join(root, 'web/public'),
  plugins: [generatedAssets(), compiledOnLoad()],
  oxc: { jsx: { runtime: 'automatic', importSource: 'preact' } },
  resolve: { alias: { react: 'preact/compat', 'react-dom': 'preact/compat' } },
  build: {
    outDir: join(root, 'build/web'),
    emptyOutDir: true,
    target: 'es2022',
    assetsInlineLimit: 0,
    rolldownOptions: {
      input: { index: join(root, 'web/index.html'), sw: join(root, 'web/src/sw.ts') },
      // The screen faces are generated into the site at fixed addresses (the page preloads
      // the regular face by its address), so the stylesheet's references stay as written.
      external: courierPrimeWoff2Names.map((name) => `/${name}`),
      // The bundler's note on time spent in plugins depends on the machine's load (the
      // generated files are most of this build's own work); `make bench` keeps the figure.
      checks: { bundlerTimings: false },
      // The service worker keeps one address across builds: browsers look for updates there.
      output: {
        entryFileNames: (chunk) => (chunk.name === 'sw' ? 'sw.js' : 'assets/[name]-[hash].js'),
      },
    },
  },
  test: {
    root,
    include: ['web/**/*.test.ts', 'web/**/*.test.tsx', 'pulse/**/*.test.ts'],
    setupFiles: ['web/src/testSetup.ts'],
  },
});
