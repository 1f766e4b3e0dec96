// The editor's context menu `context-menu`: shown at the pointer by a right-click in the editor,
// kept inside the window, hidden by any primary click outside it, by Escape or by choosing an entry.

/** Where a box of `size` opened at `at` goes so that it stays inside `room` (window pixels). */
export function placeInside(at: number, size: number, room: number): number {
  return Math.max(0, Math.min(at, room - size));
}

export function initContextMenu(editorElement: HTMLElement, run: (cmd: string) => void, signal: AbortSignal): void {
  const menu = document.getElementById('context-menu');
  if (!menu) return;

  editorElement.addEventListener(
    'contextmenu',
    (event) => {
      event.preventDefault();
      // The page never scrolls, so page coordinates are window coordinates. Near the right or
      // bottom edge the menu opens to the left of or above the pointer's reach.
      menu.style.left = `${event.pageX}px`;
      menu.style.top = `${event.pageY}px`;
      menu.hidden = false;
      const { width, height } = menu.getBoundingClientRect();
      menu.style.left = `${placeInside(event.pageX, width, window.innerWidth)}px`;
      menu.style.top = `${placeInside(event.pageY, height, window.innerHeight)}px`;
    },
    { signal },
  );

  document.addEventListener(
    'keydown',
    (event) => {
      if (event.key === 'Escape' && !menu.hidden) menu.hidden = true;
    },
    { capture: true, signal },
  );

  document.addEventListener(
    'click',
    (event) => {
      if (event.button !== 0 || menu.hidden) return;
      if (event.target instanceof Node && menu.contains(event.target)) return;
      menu.hidden = true;
    },
    // Seen before any control below stops the click (a tab's close button, a code block's copy).
    { capture: true, signal },
  );

  menu.addEventListener(
    'click',
    (event) => {
      const entry = event.target instanceof Element ? event.target.closest<HTMLElement>('[data-cmd]') : null;
      if (!entry || !menu.contains(entry)) return;
      menu.hidden = true;
      run(entry.dataset.cmd ?? '');
    },
    { signal },
  );
}
