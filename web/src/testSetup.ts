// Preact runs effects after the next paint: in a frame, or 35 ms later at the latest. A test file
// that ends with effects still waiting would have that timer fire after its window is gone
// (and throw there, failing the run); in a file with a window, it fires before the end instead.
import { afterAll, vi } from 'vitest';

afterAll(async () => {
  if (typeof window === 'undefined') return;
  vi.useRealTimers();
  await new Promise((done) => setTimeout(done, 60));
});
