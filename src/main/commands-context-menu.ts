// The editor's context menu `context-menu`: shown at the pointer by a right-click in the editor,
// hidden by any primary click outside it or by choosing an entry.

export function initContextMenu(editorElement: HTMLElement, run: (cmd: string) => void, signal: AbortSignal): void {
  const menu = document.getElementById('context-menu');
  if (!menu) return;

  editorElement.addEventListener(
    'contextmenu',
    (event) => {
      event.preventDefault();
      // The page never scrolls, so page coordinates are window coordinates. The menu is not
      // kept inside the window.
      menu.style.left = `${event.pageX}px`;
      menu.style.top = `${event.pageY}px`;
      menu.hidden = false;
    },
    { signal },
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
