/**
 * Restoring a version from History. The script editor is created from `content`: a restore
 * hands it a new list under a new key, which re-creates the editor with the restored elements
 * as one fresh content.
 */
import { useState } from 'preact/hooks';
import type { Element, Version } from '../../engine/types';
import { restoredMessage, versionElements } from '../../safety/versions';
import type { AfterPaint } from './afterPaint';

export interface RestoreHost {
  /** Keeps the text as it stands, then answers the version to restore (null when it has gone). */
  takeForRestore: (at: string) => Version | null;
  live: AfterPaint<Element[]>;
  setTitle: (title: string) => void;
  tell: (text: string) => void;
}

export function useRestore(initial: Element[], host: RestoreHost) {
  const [content, setContent] = useState({ key: 0, elements: initial });
  const restore = (at: string) => {
    const version = host.takeForRestore(at);
    if (!version) return;
    const restored = versionElements(version);
    host.setTitle(version.title);
    // Shown at once, and a change of the replaced editor still waiting is dropped with it.
    host.live.atOnce(restored);
    setContent((old) => ({ key: old.key + 1, elements: restored }));
    host.tell(restoredMessage(version.at));
  };
  return { content, restore };
}
