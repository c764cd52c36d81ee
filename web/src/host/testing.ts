/**
 * Test helpers: a Web Storage double with a byte quota, so tests can fill it up the way a
 * real browser's local storage fills up.
 */

export class QuotaStorage implements Storage {
  private readonly items = new Map<string, string>();
  constructor(public quota = Infinity) {}

  get length(): number {
    return this.items.size;
  }
  key(index: number): string | null {
    return [...this.items.keys()][index] ?? null;
  }
  getItem(key: string): string | null {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    const others = [...this.items].reduce(
      (sum, [k, v]) => (k === key ? sum : sum + k.length + v.length),
      0,
    );
    if (others + key.length + value.length > this.quota) {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    }
    this.items.set(key, String(value));
  }
  removeItem(key: string): void {
    this.items.delete(key);
  }
  clear(): void {
    this.items.clear();
  }
  /** Lets exactly the writes that fit now fail from here on, by freezing the quota at the use. */
  fillUp(): void {
    this.quota = [...this.items].reduce((sum, [k, v]) => sum + k.length + v.length, 0);
  }
}
