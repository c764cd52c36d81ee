import { describe, expect, it } from 'vitest';
import { StoreRefused, webStore, writeSetting } from './store';
import { QuotaStorage } from './testing';

describe('store', () => {
  it('refuses a write that does not fit, keeping the old value', () => {
    const storage = new QuotaStorage(40);
    const store = webStore(() => storage);
    store.write('k', 'small');
    expect(() => store.write('k', 'x'.repeat(100))).toThrow(StoreRefused);
    expect(store.read('k')).toBe('small');
  });

  it('treats a blocked store as empty and never throws on reads or removals', () => {
    const store = webStore(() => {
      throw new DOMException('blocked', 'SecurityError');
    });
    expect(store.read('fennel.view')).toBeNull();
    expect(() => store.remove('fennel.view')).not.toThrow();
    expect(() => store.write('fennel.view', '{}')).toThrow(StoreRefused);
  });

  it('drops a refused settings write silently', () => {
    const storage = new QuotaStorage(0);
    const store = webStore(() => storage);
    expect(() => writeSetting(store, 'fennel.numbers', 'on')).not.toThrow();
    expect(store.read('fennel.numbers')).toBeNull();
  });
});
