import { describe, expect, it, vi } from 'vitest';
import { $, byId, click, frame, openPage, press, settle } from './commands-fixture';

const url = () => byId<HTMLInputElement>('link-url');
const text = () => byId<HTMLInputElement>('link-text');
const modal = () => byId('link-modal');

describe('link dialog', () => {
  it('fills the URL from the link at the caret and the text from the selection', () => {
    const page = openPage('voir [le site](https://a.fr) ici\n\nsuite');
    page.editor.commands.setTextSelection(8);
    page.commands.openLinkModal();
    expect([url().value, text().value]).toEqual(['https://a.fr', '']);
    expect([url().selectionStart, url().selectionEnd]).toEqual([0, 12]);
    // Block boundaries read as one blank.
    page.editor.commands.setTextSelection({ from: 14, to: 24 });
    page.commands.openLinkModal();
    expect([url().value, text().value]).toEqual(['', 'ici suite']);
  });

  it('with the caret in plain text and no text, inserts the address itself as a link', () => {
    const page = openPage('avant fin');
    page.editor.commands.setTextSelection(7);
    press('k', { ctrl: true });
    url().value = '  https://exemple.fr  ';
    click(byId('link-ok'));
    expect(page.markdown()).toBe('avant <https://exemple.fr>fin');
    expect(modal().hidden).toBe(true);
  });

  it('with the caret and a text, inserts the text carrying the link', () => {
    const page = openPage('avant fin');
    page.editor.commands.setTextSelection(7);
    page.commands.openLinkModal();
    url().value = 'https://exemple.fr';
    text().value = ' le site ';
    click(byId('link-ok'));
    expect(page.markdown()).toBe('avant [le site](https://exemple.fr)fin');
  });

  it.each([
    ['links selected words unchanged whatever the text field says', 'un mot ici', [4, 7], 'un [mot](https://b.fr) ici'],
    ['re-targets the whole of a link the selection touches', 'un [long lien](https://a.fr) ici', [6, 8], 'un [long lien](https://b.fr) ici'],
    ['widens over a link it starts inside', 'un [long lien](https://a.fr) ici', [6, 15], 'un [long lien i](https://b.fr)ci'],
    ['widens over a link it ends inside', 'un [long lien](https://a.fr) ici', [2, 8], 'u[n long lien](https://b.fr) ici'],
  ] as const)('over a selection, %s', (_name, markdown, [from, to], written) => {
    const page = openPage(markdown);
    page.editor.commands.setTextSelection({ from, to });
    page.commands.openLinkModal();
    text().value = 'autre chose';
    url().value = 'https://b.fr';
    click(byId('link-ok'));
    expect(page.markdown()).toBe(written);
  });

  it('shows the selected words in the text field', () => {
    const page = openPage('un mot ici');
    page.editor.commands.setTextSelection({ from: 4, to: 7 });
    page.commands.openLinkModal();
    expect(text().value).toBe('mot');
  });

  it('OK with an empty URL closes and leaves an existing link in place', () => {
    const page = openPage('[lien](https://a.fr)');
    page.editor.commands.setTextSelection({ from: 1, to: 5 });
    page.commands.openLinkModal();
    url().value = '   ';
    click(byId('link-ok'));
    expect(modal().hidden).toBe(true);
    expect(page.markdown()).toBe('[lien](https://a.fr)');
  });

  it('"Retirer le lien" with the caret inside unlinks the whole link', () => {
    const page = openPage('un [long lien](https://a.fr) ici');
    page.editor.commands.setTextSelection(7);
    page.commands.openLinkModal();
    click(byId('link-remove'));
    expect(page.markdown()).toBe('un long lien ici');
    expect(modal().hidden).toBe(true);
  });

  it('Enter applies even while "Annuler" has the focus, Escape cancels', async () => {
    const page = openPage('a b');
    page.editor.commands.setTextSelection(3);
    page.commands.openLinkModal();
    url().value = 'https://x.fr';
    byId('link-cancel').focus();
    const enter = press('Enter', {}, byId('link-cancel'));
    expect(enter.defaultPrevented).toBe(true);
    expect(page.markdown()).toBe('a <https://x.fr>b');
    page.commands.openLinkModal();
    url().value = 'https://y.fr';
    press('Escape', {}, url());
    expect(modal().hidden).toBe(true);
    expect(page.markdown()).toBe('a <https://x.fr>b');
    await frame();
    expect(page.editor.view.hasFocus()).toBe(true);
  });

  it('Escape in the dialog also reaches the page map (leaves reading mode)', () => {
    const page = openPage();
    page.commands.openLinkModal();
    press('Escape', {}, url());
    expect(page.actions.exitReadingMode).toHaveBeenCalledTimes(1);
  });

  it('a press on the overlay closes; a press inside the box does not', () => {
    const page = openPage();
    page.commands.openLinkModal();
    $('#link-modal .modal').dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    expect(modal().hidden).toBe(false);
    modal().dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    expect(modal().hidden).toBe(true);
    click(byId('link-cancel'));
    expect(page.markdown()).toBe('');
  });
});

describe('double-click on a link', () => {
  function dblclick(target: Element): MouseEvent {
    const event = new MouseEvent('dblclick', { bubbles: true, cancelable: true });
    target.dispatchEvent(event);
    return event;
  }

  it('a wikilink opens as a document by its address', async () => {
    const page = openPage('voir [[Plan annuel]]');
    const event = dblclick($('#editor a.wikilink'));
    await settle();
    expect(event.defaultPrevented).toBe(true);
    expect(page.actions.openWikilink.mock.calls).toEqual([['Plan annuel.md']]);
    expect(page.call).not.toHaveBeenCalled();
  });

  it('a web link goes to the shell unchanged, from a point inside its marks', async () => {
    const page = openPage('[**gras**](https://exemple.fr/a?b=1)');
    const event = dblclick($('#editor a strong'));
    await settle();
    expect(event.defaultPrevented).toBe(true);
    expect(page.call.mock.calls).toEqual([['shell', 'open', { path: 'https://exemple.fr/a?b=1' }]]);
    expect(page.alert).not.toHaveBeenCalled();
  });

  it('a refused target shows "Impossible d\'ouvrir : " with the shell text and logs it', async () => {
    const page = openPage('[note](autre.md)');
    const refusal = 'Scoped command argument at position 0 was found, but failed regex validation ^x';
    page.call.mockRejectedValue(refusal);
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    dblclick($('#editor a'));
    await settle();
    expect(page.call.mock.calls[0]).toEqual(['shell', 'open', { path: 'autre.md' }]);
    expect(page.alert.mock.calls).toEqual([["Impossible d'ouvrir : " + refusal, 'warning']]);
    expect(log).toHaveBeenCalledWith('shellOpen:', refusal);
    expect(page.actions.openWikilink).not.toHaveBeenCalled();
  });

  it('plain text, or a link without an address, does nothing', async () => {
    const page = openPage('texte');
    const bare = document.createElement('a');
    byId('editor').appendChild(bare);
    const plain = dblclick($('#editor p'));
    const noHref = dblclick(bare);
    await settle();
    expect([plain.defaultPrevented, noHref.defaultPrevented]).toEqual([false, false]);
    expect(page.call).not.toHaveBeenCalled();
  });

  it('a link outside the editor is not handled here', async () => {
    const page = openPage();
    const a = document.createElement('a');
    a.href = 'https://dehors.fr';
    byId('statusbar').appendChild(a);
    expect(dblclick(a).defaultPrevented).toBe(false);
    await settle();
    expect(page.call).not.toHaveBeenCalled();
  });
});
