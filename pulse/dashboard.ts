/**
 * The owner's usage dashboard: asks the service for the pulse counts of a window of days and
 * draws them. It is inlined whole into pulse.html and shares nothing with the application.
 */

export const kTokenKey = 'fennel.pulse.token';
export const kWindows = [7, 30, 90, 365] as const;

const kGroups: [field: string, title: string][] = [
  ['theme', 'Theme'],
  ['layout', 'Frame'],
  ['mode', 'Mode'],
  ['platform', 'Platform'],
  ['version', 'Version'],
];

const kLabels: Record<string, string> = {
  board: 'Board',
  draft: 'Draft',
  night: 'Night',
  goldenrod: 'Goldenrod',
  bluepages: 'Blue pages',
  auto: 'Auto',
  rail: 'Rail',
  toolbar: 'Toolbar',
  classic: 'Classic',
  minimal: 'Minimal',
  zen: 'Zen',
  web: 'Web',
  macos: 'macOS',
  windows: 'Windows',
  linux: 'Linux',
};

export const kNoToken = 'No token, nothing to show.';
export const kLoading = 'Loading…';
export const kRefused = 'That token was refused. Reload to enter it again.';
export const kEndpointOff =
  "The endpoint is off: PULSE_TOKEN is not set in this site's environment variables.";
export const kForgotten = 'Token forgotten. Reload to enter another.';
export const kNoPings =
  'No pings in this window yet. The app sends one the first time someone opens it on a given day.';
export const kTokenPrompt =
  "Pulse token — the PULSE_TOKEN environment variable in this site's hosting configuration:";

export interface DayCount {
  day: string;
  pings: number;
}

export interface Summary {
  pings?: number;
  days?: DayCount[];
  totals?: Record<string, number>;
}

export function escapeHtml(text: string): string {
  return text
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;');
}

const note = (text: string) => `<p class="note">${escapeHtml(text)}</p>`;
const error = (text: string) => `<div class="error">${escapeHtml(text)}</div>`;

/** A count as the page draws it: whatever the answer held, only a number reaches the markup. */
const countOf = (value: unknown): number => (typeof value === 'number' && value >= 0 ? value : 0);

function groupHtml(title: string, rows: [string, number][], pings: number): string {
  const largest = rows[0]![1];
  const items = rows.map(([id, count]) => {
    const width = Math.max(2, (count / largest) * 100);
    const share = Math.round((count / pings) * 100);
    return (
      `<div class="row"><span class="label">${escapeHtml(kLabels[id] ?? id)}</span>` +
      `<span class="track"><span class="bar" style="width:${width.toFixed(1)}%"></span></span>` +
      `<span class="count">${count} · ${share}%</span></div>`
    );
  });
  return `<section class="group"><h2>${escapeHtml(title)}</h2>${items.join('')}</section>`;
}

function daysHtml(days: DayCount[]): string {
  const busiest = Math.max(0, ...days.map((day) => countOf(day.pings)));
  const columns = days.map(({ day, pings: raw }) => {
    const pings = countOf(raw);
    const height = busiest === 0 ? 3 : Math.max(3, Math.round((pings / busiest) * 90));
    const tip = escapeHtml(`${String(day)}: ${pings} opens`);
    const quiet = pings === 0 ? ' quiet' : '';
    return `<span class="day${quiet}" title="${tip}" style="height:${height}px"></span>`;
  });
  return (
    `<section class="by-day"><h2>By day</h2><div class="columns">${columns.join('')}</div>` +
    `<div class="scale"><span>${escapeHtml(String(days[0]!.day))}</span>` +
    `<span>${escapeHtml(String(days[days.length - 1]!.day))}</span></div></section>`
  );
}

/** The output area's HTML for a summary. */
export function renderSummary(summary: Summary): string {
  const pings = countOf(summary.pings);
  if (pings === 0) return note(kNoPings);
  const days = (Array.isArray(summary.days) ? summary.days : []).filter(
    (day): day is DayCount => typeof day === 'object' && day !== null,
  );
  const active = days.filter((day) => countOf(day.pings) !== 0).length;
  let html =
    '<div class="headline">' +
    `<div><span class="figure">${pings}</span><span class="caption">opens counted</span></div>` +
    `<div><span class="figure">${active}</span><span class="caption">days with activity</span></div>` +
    '</div>';
  const totals =
    typeof summary.totals === 'object' && summary.totals !== null
      ? Object.entries(summary.totals)
      : [];
  for (const [field, title] of kGroups) {
    const rows: [string, number][] = [];
    for (const [key, count] of totals) {
      const colon = key.indexOf(':');
      if (colon >= 0 && key.slice(0, colon) === field) {
        rows.push([key.slice(colon + 1), countOf(count)]);
      }
    }
    if (rows.length === 0) continue;
    rows.sort((a, b) => b[1] - a[1]);
    html += groupHtml(title, rows, pings);
  }
  if (days.length > 0) html += daysHtml(days);
  return html;
}

export interface DashboardEnv {
  storage: Storage;
  fetch: typeof fetch;
  prompt: (message: string) => string | null;
}

function storedToken(storage: Storage): string | null {
  try {
    const token = storage.getItem(kTokenKey)?.trim();
    return token ? token : null;
  } catch {
    return null;
  }
}

/** The stored token, or one the owner enters now (stored for next time); null for none. */
export function getToken(env: DashboardEnv): string | null {
  const stored = storedToken(env.storage);
  if (stored !== null) return stored;
  const answer = env.prompt(kTokenPrompt)?.trim();
  if (!answer) return null;
  try {
    env.storage.setItem(kTokenKey, answer);
  } catch {
    // Used for this load only.
  }
  return answer;
}

export function forgetToken(storage: Storage): string {
  try {
    storage.removeItem(kTokenKey);
  } catch {
    // A store that cannot be written holds no token either.
  }
  return note(kForgotten);
}

/** Loads one window of days; `show` receives each state of the output area in turn. */
export async function load(
  env: DashboardEnv,
  days: number,
  show: (html: string) => void,
): Promise<void> {
  const token = getToken(env);
  if (token === null) return show(note(kNoToken));
  show(note(kLoading));
  let response: Response;
  let summary: Summary;
  try {
    response = await env.fetch(`/api/pulse?days=${encodeURIComponent(days)}`, {
      headers: { Authorization: `Bearer ${token}` },
      cache: 'no-store',
    });
    if (response.status === 401) {
      forgetToken(env.storage);
      return show(error(kRefused));
    }
    if (response.status === 404) return show(error(kEndpointOff));
    if (!response.ok) return show(error(`The server answered ${response.status}.`));
    const body: unknown = await response.json();
    summary = typeof body === 'object' && body !== null ? (body as Summary) : {};
  } catch (failure) {
    return show(error(failure instanceof Error ? failure.message : String(failure)));
  }
  show(renderSummary(summary));
}

/** Wires the page's controls; the first load runs at once. */
export function startDashboard(win: Window): void {
  const doc = win.document;
  const output = doc.getElementById('output')!;
  const windowSelect = doc.getElementById('window') as HTMLSelectElement;
  const env: DashboardEnv = {
    storage: win.localStorage,
    fetch: (...args) => win.fetch(...args),
    prompt: (message) => win.prompt(message),
  };
  // Only the newest load may draw: a slow answer for an old window must not replace it.
  let latest = 0;
  const reload = () => {
    const mine = ++latest;
    void load(env, Number(windowSelect.value), (html) => {
      if (mine === latest) output.innerHTML = html;
    });
  };
  windowSelect.addEventListener('change', reload);
  doc.getElementById('reload')!.addEventListener('click', reload);
  doc.getElementById('forget')!.addEventListener('click', () => {
    latest++;
    output.innerHTML = forgetToken(env.storage);
  });
  reload();
}
