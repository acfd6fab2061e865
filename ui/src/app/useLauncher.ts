import { useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { createFlows, fire, type Flows } from './flows';
import { initialLauncherState, type LauncherState, type StateStore } from './state';

/** The root's state, a store over it for the flows, and the start-up run once after the first render. */
export function useLauncher(): { state: LauncherState; store: StateStore; flows: Flows } {
  const [state, setState] = useState<LauncherState>(initialLauncherState);
  // Flows read the latest state between their awaits, not the one of the render that started them.
  const store = useMemo<StateStore>(() => {
    let current = state;
    return {
      get: () => current,
      patch: (changes) => {
        current = { ...current, ...changes };
        setState(current);
      },
    };
  }, []);
  const flows = useMemo(() => createFlows(store), [store]);

  // Started as soon as the first render is in the document, not after the next frame is painted:
  // a passive effect waits for an animation frame, which delays the first command by tens of ms.
  const started = useRef(false);
  useLayoutEffect(() => {
    if (started.current) return;
    started.current = true;
    fire(flows.loadLauncherState());
  }, []);

  return { state, store, flows };
}
