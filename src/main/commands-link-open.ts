// Double-click on a link in the editor: wikilinks open as documents, anything else goes to the
// shell, whose pattern admits only web, mail and telephone addresses.
import { openExternal } from '../shell';
import { alertFailure, errorText } from './commands-errors';

export const OPEN_FAILED_PREFIX = "Impossible d'ouvrir : ";

export async function openLinkElement(anchor: HTMLAnchorElement, openWikilink: (href: string) => Promise<void>): Promise<void> {
  const href = anchor.getAttribute('href') ?? '';
  if (anchor.getAttribute('data-wikilink')) {
    await openWikilink(href);
    return;
  }
  try {
    await openExternal(href);
  } catch (error) {
    alertFailure(OPEN_FAILED_PREFIX + errorText(error));
    console.error('shellOpen:', error);
  }
}

/** The enclosing link of a double-clicked point, when it has a non-empty address. */
export function linkAt(target: EventTarget | null, root: Element): HTMLAnchorElement | null {
  if (!(target instanceof Element)) return null;
  const anchor = target.closest('a');
  if (!anchor || !root.contains(anchor) || !anchor.getAttribute('href')) return null;
  return anchor;
}
