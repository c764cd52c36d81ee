import { describe, expect, it } from 'vitest';
import { compareVersions, isVersion, readManifest } from './version';

describe('versions', () => {
  it.each([
    ['0.1.21', '0.1.9', 1],
    ['0.1.9', '0.1.21', -1],
    ['1.0.0', '1.0.0-beta', 1],
    ['1.0.0-beta', '1.0.0-rc', -1],
    ['1.0.0-rc', '1.0.0-beta', 1],
    ['1.0.0-beta', '1.0.0-beta', 0],
    [' 0.2.0 ', '0.1.21', 1],
    ['0.2', '0.1.21', 0],
    ['v0.2.0', '0.1.21', 0],
    ['0.1.21', '0.2', 0],
    ['10000.0.0', '0.1.21', 0],
    ['1.0.0-', '0.1.0', 0],
    [`1.0.0-${'a'.repeat(21)}`, '0.1.0', 0],
    ['1.0.0-a_b', '0.1.0', 0],
  ])('%j against %j gives %i', (a, b, expected) => {
    expect(compareVersions(a, b)).toBe(expected);
  });

  it('accepts dotted pre-release tags of up to 20 characters', () => {
    expect(isVersion(`1.2.3-${'rc.1'.repeat(5)}`)).toBe(true);
    expect(isVersion(3)).toBe(false);
  });
});

describe('the version manifest', () => {
  const origin = 'https://fennel.page';
  const good = { version: '0.2.0', desktop: ' 0.1.22 ', download: `${origin}/download` };

  it('reads a good manifest, versions trimmed', () => {
    expect(readManifest(good, origin)).toEqual({
      version: '0.2.0',
      desktop: '0.1.22',
      download: `${origin}/download`,
    });
  });

  it.each([
    ['an array', [good]],
    ['null', null],
    ['a bad web version', { ...good, version: '0.2' }],
    ['a missing desktop version', { version: '0.2.0', download: good.download }],
    ['a download on another origin', { ...good, download: 'https://evil.example/download' }],
    ['a download on a look-alike origin', { ...good, download: `${origin}.evil.example/x` }],
    ['a download that is the bare origin', { ...good, download: origin }],
    ['a download that is not text', { ...good, download: 7 }],
  ])('ignores a manifest with %s', (_name, manifest) => {
    expect(readManifest(manifest, origin)).toBeNull();
  });
});
