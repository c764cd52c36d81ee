/** The backup mirror's words: the History panel's status line and its times. */

/** "12s ago" below a minute, else whole minutes, "3m ago"; computed when drawn. */
export function timeSince(at: number, now: number): string {
  const seconds = Math.max(0, Math.round((now - at) / 1000));
  return seconds < 60 ? `${seconds}s ago` : `${Math.round(seconds / 60)}m ago`;
}

export function mirrorStatus(failed: boolean, lastWriteAt: number | null, now: number): string {
  if (failed) {
    const since =
      lastWriteAt === null ? '' : ` — nothing saved since ${timeSince(lastWriteAt, now)}`;
    return `The last write failed${since}. Check the file still exists.`;
  }
  if (lastWriteAt !== null) return `Last written ${timeSince(lastWriteAt, now)}.`;
  return 'Waiting for the first change…';
}
