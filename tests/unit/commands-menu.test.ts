import { describe, expect, it, vi } from 'vitest';
import { $, click, openPage, settle } from './commands-fixture';

const entry = (action: string) => $(`#menubar [data-action="${action}"]`);

describe('menu entries', () => {
  it.each([
    ['open', 'openFileDialog'],
    ['save', 'saveFile'],
    ['save-as', 'saveFileAs'],
    ['recents', 'showRecents'],
    ['export-pdf', 'exportPdf'],
    ['export-html', 'exportHtml'],
    ['exit', 'quitApp'],
    ['find', 'openSearch'],
    ['toggle-outline', 'toggleOutline'],
    ['toggle-stats', 'toggleStats'],
    ['reading', 'toggleReadingMode'],
    ['prefs', 'openPrefs'],
  ] as const)('a click on %s calls %s and nothing else', (action, member) => {
    const { actions, invoke } = openPage();
    click(entry(action));
    expect(actions[member]).toHaveBeenCalledTimes(1);
    const others = Object.entries(actions).filter(([name, fn]) => name !== member && name !== 'presentation' && (fn as { mock: { calls: unknown[] } }).mock.calls.length);
    expect(others).toEqual([]);
    expect(invoke).not.toHaveBeenCalled();
  });

  it('"Nouveau" makes a tab, then sends the session', () => {
    const { actions } = openPage();
    click(entry('new'));
    expect(actions.newTab).toHaveBeenCalledWith();
    expect(actions.saveSession).toHaveBeenCalledTimes(1);
    expect(actions.newTab.mock.invocationCallOrder[0]).toBeLessThan(actions.saveSession.mock.invocationCallOrder[0]);
  });

  it('"Mode présentation" opens the slide show and "Imprimer" prints the page', () => {
    const { actions } = openPage();
    const print = vi.spyOn(window, 'print').mockImplementation(() => {});
    click(entry('presentation'));
    expect(actions.presentation.open).toHaveBeenCalledTimes(1);
    click(entry('print'));
    expect(print).toHaveBeenCalledTimes(1);
  });

  it('every entry of the page dispatches something, an unknown action nothing', async () => {
    const { actions, invoke, commands } = openPage();
    const print = vi.spyOn(window, 'print').mockImplementation(() => {});
    const mocks = [...Object.values(actions).filter((fn) => 'mock' in fn), actions.presentation.open, invoke, print] as { mock: { calls: unknown[] }; mockClear(): void }[];
    const calls = () => mocks.reduce((n, fn) => n + fn.mock.calls.length, 0);
    await commands.handleMenuAction('nothing-here');
    await commands.handleMenuAction('toString');
    expect(calls()).toBe(0);
    const entries = [...document.querySelectorAll<HTMLElement>('#menubar [data-action]')];
    expect(entries).toHaveLength(18);
    const silent = [];
    for (const el of entries) {
      mocks.forEach((fn) => fn.mockClear());
      click(el);
      await settle();
      if (calls() === 0) silent.push(el.dataset.action);
    }
    expect(silent).toEqual([]);
  });
});

describe('a menu after one of its entries ran', () => {
  it.each([
    ['the pointer leaves the menu', 'pointerleave', '.menu-item'],
    ["a press on the menu's name", 'pointerdown', '.menu-trigger'],
  ])('its list closes and shows again once %s', (_, type, target) => {
    openPage();
    const save = entry('save');
    const menu = save.closest('.menu-item')!;
    click(save);
    expect(menu.classList.contains('menu-dismissed')).toBe(true);
    const on = target === '.menu-item' ? menu : menu.querySelector(target)!;
    on.dispatchEvent(new Event(type, { bubbles: type === 'pointerdown' }));
    expect(menu.classList.contains('menu-dismissed')).toBe(false);
  });
});

describe('shell integration entries', () => {
  it.each([
    ['register-md', 'register_md_association', null, 'Association .md enregistrée (HKCU). Faites « Ouvrir avec » sur un .md pour confirmer.'],
    ['add-path', 'add_to_path', 'Ajouté au PATH utilisateur :\n/opt/pennaro\n\nLes nouveaux…', 'Ajouté au PATH utilisateur :\n/opt/pennaro\n\nLes nouveaux…'],
    ['remove-path', 'remove_from_path', 'Retiré du PATH utilisateur :\n/opt/pennaro', 'Retiré du PATH utilisateur :\n/opt/pennaro'],
  ])('%s invokes %s without arguments and shows its confirmation', async (action, command, reply, shown) => {
    const { invoke, alert } = openPage();
    invoke.mockResolvedValue(reply);
    click(entry(action));
    await settle();
    expect(invoke).toHaveBeenCalledWith(command, {});
    expect(alert.mock.calls).toEqual([[shown]]);
  });

  it.each([
    ['register-md', 'Accès refusé. (os error 5)'],
    ['add-path', 'Ouverture HKCU\\Environment : Accès refusé. (os error 5)'],
    ['remove-path', 'Écriture PATH : disque plein (os error 28)'],
  ])('a failing %s shows "Erreur : " and the host text', async (action, text) => {
    const { invoke, alert } = openPage();
    invoke.mockRejectedValue(text);
    click(entry(action));
    await settle();
    expect(alert.mock.calls).toEqual([['Erreur : ' + text, 'warning']]);
  });
});
