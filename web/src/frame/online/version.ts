/** Version strings, their order, and the version manifest the update check reads. */

export interface VersionManifest {
  version: string;
  desktop: string;
  download: string;
}

interface ParsedVersion {
  numbers: [number, number, number];
  tag: string | null;
}

const kVersion = /^(\d{1,4})\.(\d{1,4})\.(\d{1,4})(?:-([A-Za-z0-9.]{1,20}))?$/;

function parse(text: unknown): ParsedVersion | null {
  if (typeof text !== 'string') return null;
  const match = kVersion.exec(text.trim());
  if (!match) return null;
  return {
    numbers: [Number(match[1]), Number(match[2]), Number(match[3])],
    tag: match[4] ?? null,
  };
}

export function isVersion(text: unknown): text is string {
  return parse(text) !== null;
}

/** 1 when `a` is newer, −1 when older, 0 when equal or either is not a version. */
export function compareVersions(a: string, b: string): -1 | 0 | 1 {
  const left = parse(a);
  const right = parse(b);
  if (!left || !right) return 0;
  for (let i = 0; i < 3; i++) {
    if (left.numbers[i] !== right.numbers[i]) return left.numbers[i]! > right.numbers[i]! ? 1 : -1;
  }
  if (left.tag === right.tag) return 0;
  // A release ranks above its pre-releases; pre-release tags compare as plain text.
  if (left.tag === null) return 1;
  if (right.tag === null || left.tag < right.tag) return -1;
  return 1;
}

/**
 * The manifest, or null when any part of it is off: both versions must be versions and the
 * download page must lie on the service's web origin.
 */
export function readManifest(value: unknown, webOrigin: string): VersionManifest | null {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const { version, desktop, download } = value as Record<string, unknown>;
  if (!isVersion(version) || !isVersion(desktop)) return null;
  if (typeof download !== 'string' || !download.startsWith(`${webOrigin}/`)) return null;
  return { version: version.trim(), desktop: desktop.trim(), download };
}
