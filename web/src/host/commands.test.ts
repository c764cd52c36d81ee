import { describe, expect, it, vi } from 'vitest';
import { kCommandEvent, onCommand, postCommand } from './commands';

describe('command channel', () => {
  it('calls a subscriber with its own type only, with an empty payload when none is sent', () => {
    const target = new EventTarget();
    const newScript = vi.fn();
    const open = vi.fn();
    onCommand(target, 'menu:new-script', newScript);
    onCommand(target, 'open-fountain', open);

    postCommand(target, 'menu:new-script');
    postCommand(target, 'open-fountain', { name: 'a.fountain', text: 'x' });
    postCommand(target, 'menu:export');
    target.dispatchEvent(new CustomEvent(kCommandEvent, { detail: null }));
    target.dispatchEvent(
      new CustomEvent(kCommandEvent, { detail: { type: 'open-fountain', payload: 7 } }),
    );

    expect(newScript.mock.calls).toEqual([[{}]]);
    expect(open.mock.calls).toEqual([[{ name: 'a.fountain', text: 'x' }], [{}]]);
  });

  it('stops calling after unsubscribing', () => {
    const target = new EventTarget();
    const handler = vi.fn();
    const stop = onCommand(target, 'menu:new-script', handler);
    stop();
    postCommand(target, 'menu:new-script');
    expect(handler).not.toHaveBeenCalled();
  });
});
