/** The History panel's note on what the pulse sends, with the switch that turns it off. */
import { useState } from 'preact/hooks';
import type { Store } from '../../host/store';
import { pulseIsOn, setPulse } from './pulse';

export const kPulseNote =
  'Once a day fennel counts which theme, frame and mode you opened it with, to decide what to improve. No script text, no title, no name, nothing that identifies you. It also looks for a newer version, which sends nothing at all.';

export function PulseNote({ store }: { store: Store }) {
  const [on, setOn] = useState(() => pulseIsOn(store));
  return (
    <p class="history-note" data-note="pulse">
      {kPulseNote}{' '}
      <button
        type="button"
        class="link-button"
        onClick={() => {
          setPulse(store, !on);
          setOn(!on);
        }}
      >
        {on ? 'Turn that off' : 'Turn that back on'}
      </button>
    </p>
  );
}
