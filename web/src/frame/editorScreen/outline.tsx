/** The scenes of the script as a list of buttons, beside the page or lying over it. */
import { memo } from 'preact/compat';
import { useCallback, useEffect, useState } from 'preact/hooks';
import { useCrowded } from './crowded';
import type { Scene } from './screenFacts';

/** Too narrow for the outline beside the page. */
export const narrowScreen = () =>
  typeof window !== 'undefined' && window.matchMedia?.('(max-width: 900px)').matches === true;

// Typing inside an element leaves the scenes as they were, so the list is not diffed again.
export const Outline = memo(function Outline({
  scenes,
  choose,
  over,
}: {
  scenes: Scene[];
  choose: (scene: Scene) => void;
  /** Lying over the page rather than beside it. */
  over: boolean;
}) {
  return (
    <aside class={over ? 'outline outline-over' : 'outline'} aria-label="Scenes">
      {/* Keyed by place in the list: an element added or removed above a scene moves its
          index, and a key that followed it would have every button after the edit made anew. */}
      {scenes.map((scene, place) => (
        <button
          type="button"
          key={place}
          class={scene.section ? 'outline-scene outline-section' : 'outline-scene'}
          onMouseDown={(event) => event.preventDefault()}
          onClick={() => choose(scene)}
        >
          <span class="outline-n">{scene.section ? '#'.repeat(scene.section) : scene.n}</span>
          <span class="outline-text">{scene.text}</span>
        </button>
      ))}
    </aside>
  );
});

/**
 * Whether the outline shows and where. With a side panel open and no room for the outline
 * too, it lies over the page only while asked for, and is back beside it once the panel closes.
 */
export function useOutlinePlace(sheet: { current: HTMLElement | null }, panelOpen: boolean) {
  // Where the outline cannot sit beside the page it lies over it, so it starts hidden there.
  const [shown, setShown] = useState(() => !narrowScreen());
  const crowded = useCrowded(sheet, panelOpen);
  const [over, setOver] = useState(false);
  useEffect(() => {
    if (!crowded) setOver(false);
  }, [crowded]);
  // A scene chosen where the outline covers the page puts it away.
  const sceneChosen = useCallback(() => {
    if (narrowScreen()) setShown(false);
    setOver(false);
  }, []);
  return {
    on: crowded ? over : shown,
    /** Lying over the page rather than beside it. */
    crowded,
    toggle: () => (crowded ? setOver(!over) : setShown(!shown)),
    sceneChosen,
  };
}
