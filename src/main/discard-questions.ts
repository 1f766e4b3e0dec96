// Questions that would throw unsaved work away ("Fermer quand même ?", "Quitter quand même ?").
// While one is open, autosave leaves the tabs it concerns alone: writing them would store the
// very changes the user may be about to discard.

type Concern = object | 'every tab';

const open = new Set<Concern>();

/** Asks with the shell's yes/no box ("Non" is its default) and waits; true for yes. */
export async function askBeforeDiscarding(message: string, concerns: Concern): Promise<boolean> {
  open.add(concerns);
  try {
    return Boolean(await (window.confirm(message) as unknown as boolean | Promise<boolean>));
  } finally {
    open.delete(concerns);
  }
}

/** A question about this tab (or about every tab) is waiting for its answer. */
export function underQuestion(tab: object | undefined): boolean {
  return open.has('every tab') || (tab !== undefined && open.has(tab));
}

/** Some question about quitting is open: a second request to quit adds none. */
export function quitQuestionOpen(): boolean {
  return open.has('every tab');
}
