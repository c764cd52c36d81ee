// @vitest-environment jsdom
import { resolve } from 'node:path';
import { describe, expect, it, vi } from 'vitest';
import { dashboardHtml } from './build';
import {
  kEndpointOff,
  kNoPings,
  kNoToken,
  kRefused,
  kTokenKey,
  load,
  renderSummary,
  type DashboardEnv,
} from './dashboard';

function html(markup: string): HTMLElement {
  const box = document.createElement('div');
  box.innerHTML = markup;
  return box;
}

function env(
  token: string | null,
  answer: () => Promise<Response>,
  prompted: string | null = null,
) {
  localStorage.clear();
  if (token !== null) localStorage.setItem(kTokenKey, token);
  const fetchFn = vi.fn(answer);
  const prompt = vi.fn((_message: string) => prompted);
  const dashboard: DashboardEnv = {
    storage: localStorage,
    fetch: fetchFn as unknown as typeof fetch,
    prompt,
  };
  return { dashboard, fetchFn, prompt };
}

async function outputOf(dashboard: DashboardEnv, days = 30): Promise<string[]> {
  const shown: string[] = [];
  await load(dashboard, days, (markup) => shown.push(html(markup).textContent!));
  return shown;
}

describe('pulse summary', () => {
  it('shows each group by count with its share and a bar against the largest', () => {
    const box = html(
      renderSummary({
        pings: 10,
        days: [],
        totals: { 'theme:night': 3, 'theme:board': 7, 'colour:red': 9, 'platform:<b>': 1 },
      }),
    );
    const rows = [...box.querySelectorAll('.row')].map((row) => [
      row.querySelector('.label')!.textContent,
      row.querySelector('.count')!.textContent,
      (row.querySelector('.bar') as HTMLElement).style.width,
    ]);
    expect(rows).toEqual([
      ['Board', '7 · 70%', '100%'],
      ['Night', '3 · 30%', '42.9%'],
      ['<b>', '1 · 10%', '100%'],
    ]);
    expect([...box.querySelectorAll('h2')].map((h) => h.textContent)).toEqual([
      'Theme',
      'Platform',
    ]);
    expect(box.querySelector('b')).toBeNull();
  });

  it('gives the headline figures and one column per day', () => {
    const box = html(
      renderSummary({
        pings: 6,
        days: [
          { day: '2026-12-13', pings: 0 },
          { day: '2026-12-14', pings: 4 },
          { day: '2026-12-15', pings: 2 },
        ],
        totals: {},
      }),
    );
    expect([...box.querySelectorAll('.figure')].map((f) => f.textContent)).toEqual(['6', '2']);
    const columns = [...box.querySelectorAll<HTMLElement>('.day')];
    expect(columns.map((c) => [c.title, c.style.height, c.classList.contains('quiet')])).toEqual([
      ['2026-12-13: 0 opens', '3px', true],
      ['2026-12-14: 4 opens', '90px', false],
      ['2026-12-15: 2 opens', '45px', false],
    ]);
    expect(box.querySelector('.scale')!.textContent).toBe('2026-12-132026-12-15');
  });

  it('draws only numbers from the answer, whatever it holds', () => {
    const box = html(
      renderSummary({
        pings: 2,
        days: [{ day: '<i>d</i>', pings: '<b>x</b>' as unknown as number }],
        totals: { 'theme:board': '<img src=x>' as unknown as number },
      }),
    );
    expect(box.querySelector('b, i, img')).toBeNull();
    expect(box.querySelector('.count')!.textContent).toBe('0 · 0%');
    expect(box.querySelector<HTMLElement>('.day')!.title).toBe('<i>d</i>: 0 opens');
  });

  it.each([{}, { pings: 0, days: [{ day: '2026-12-15', pings: 0 }] }])(
    'says there are no pings for %j',
    (summary) => {
      expect(html(renderSummary(summary)).textContent).toBe(kNoPings);
    },
  );
});

describe('dashboard load', () => {
  it('asks for the token once, stores it trimmed and sends it only in the header', async () => {
    const summary = { pings: 1, days: [], totals: { 'theme:board': 1 } };
    const { dashboard, fetchFn, prompt } = env(null, async () => Response.json(summary), ' tok ');
    const shown = await outputOf(dashboard, 7);
    expect(prompt).toHaveBeenCalledTimes(1);
    expect(prompt.mock.calls[0]![0]).toContain('PULSE_TOKEN');
    expect(localStorage.getItem(kTokenKey)).toBe('tok');
    expect(fetchFn).toHaveBeenCalledWith('/api/pulse?days=7', {
      headers: { Authorization: 'Bearer tok' },
      cache: 'no-store',
    });
    expect(shown[0]).toBe('Loading…');
    expect(shown[1]).toContain('Board');
    await outputOf(dashboard, 90);
    expect(prompt).toHaveBeenCalledTimes(1);
  });

  it('sends nothing when the prompt is cancelled', async () => {
    const { dashboard, fetchFn } = env(null, async () => Response.json({}));
    expect(await outputOf(dashboard)).toEqual([kNoToken]);
    expect(fetchFn).not.toHaveBeenCalled();
  });

  it.each([
    ['a refused token', async () => new Response('', { status: 401 }), kRefused, null],
    ['an endpoint that is off', async () => new Response('', { status: 404 }), kEndpointOff, 't'],
    [
      'another status',
      async () => new Response('', { status: 502 }),
      'The server answered 502.',
      't',
    ],
    [
      'a network failure',
      () => Promise.reject(new TypeError('Failed to fetch')),
      'Failed to fetch',
      't',
    ],
  ])('shows %s in the error box', async (_name, answer, message, tokenAfter) => {
    const { dashboard } = env('t', answer);
    const shown: string[] = [];
    await load(dashboard, 30, (markup) => shown.push(markup));
    const box = html(shown.at(-1)!).querySelector('.error');
    expect(box?.textContent).toBe(message);
    expect(localStorage.getItem(kTokenKey)).toBe(tokenAfter);
  });

  it('shows the platform error for an answer that is not JSON', async () => {
    const { dashboard } = env('t', async () => new Response('<html>'));
    const shown = await outputOf(dashboard);
    expect(shown.at(-1)).toMatch(/JSON/);
  });
});

describe('dashboard page', () => {
  it('is one self-contained file that asks search engines to stay away', () => {
    const page = dashboardHtml(resolve(import.meta.dirname, '..'));
    expect(page).toContain('<meta name="robots" content="noindex, nofollow" />');
    expect(page).toContain('<title>fennel — pulse</title>');
    expect(page).not.toMatch(/<script[^>]+src=|<link[^>]+href=/);
    const script = /<script>([\s\S]*?)<\/script>/.exec(page)![1]!;
    // Valid as a classic script: nothing of the module syntax survives.
    expect(() => new Function(script)).not.toThrow();
    expect(script).not.toMatch(/^\s*(import|export)\s/m);
  });
});
