/** Small display rules of the home screen: cover hues, meta lines and save times. */

/** 32-bit FNV-1a over the UTF-16 code units of `text`, unsigned. */
export function fnv1a(text: string): number {
  let hash = 2166136261;
  for (let i = 0; i < text.length; i++) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return hash >>> 0;
}

/** The cover hue in degrees for a script id. */
export function coverHue(id: string): number {
  return Math.round((fnv1a(id) * 137.508) % 360);
}

const scenesText = (scenes: number) => `${scenes} ${scenes === 1 ? 'scene' : 'scenes'}`;

/** "2 scenes · ≈3 min" for a Recent card. */
export function cardMeta(scenes: number, estMinutes: number | undefined): string {
  const base = scenesText(scenes);
  return typeof estMinutes === 'number' ? `${base} · ≈${estMinutes} min` : base;
}

/** "2 scenes · 9 Aug, 14:05" for a removed row. */
export function rowMeta(scenes: number, savedAt: string, locale?: string): string {
  return `${scenesText(scenes)} · ${saveTime(savedAt, locale)}`;
}

/** Day, short month, and two-digit hour and minute in the user's locale; "" when not a time. */
export function saveTime(savedAt: unknown, locale?: string): string {
  if (typeof savedAt !== 'string') return '';
  const time = new Date(savedAt);
  if (Number.isNaN(time.getTime())) return '';
  return new Intl.DateTimeFormat(locale, {
    day: 'numeric',
    month: 'short',
    hour: '2-digit',
    minute: '2-digit',
  }).format(time);
}
