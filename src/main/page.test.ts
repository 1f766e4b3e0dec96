import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { APP_VERSION, THEMES, applyTheme, initPage, showAppVersion } from './page';

const root = resolve(__dirname, '../..');
const pageHtml = readFileSync(resolve(root, 'index.html'), 'utf8');
const styleCss = readFileSync(resolve(root, 'style.css'), 'utf8');

function loadPage(): void {
  const parsed = new DOMParser().parseFromString(pageHtml, 'text/html');
  document.replaceChild(document.adoptNode(parsed.documentElement), document.documentElement);
}

const byId = <T extends HTMLElement = HTMLElement>(id: string) => {
  const el = document.getElementById(id);
  if (!el) throw new Error(`missing #${id}`);
  return el as T;
};

let invokeMock: ReturnType<typeof vi.fn>;

beforeEach(() => {
  loadPage();
  invokeMock = vi.fn().mockResolvedValue(null);
  window.pennaroShell = { invoke: invokeMock, call: vi.fn(), listen: vi.fn() } as never;
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe('theme choice', () => {
  it('replaces only theme classes and selects the name', async () => {
    document.body.classList.add('reading-mode', 'theme-zen');
    await applyTheme('sombre', false);
    expect([...document.body.classList].sort()).toEqual(['reading-mode', 'theme-sombre']);
    expect(byId<HTMLSelectElement>('theme-select').value).toBe('sombre');
    expect(invokeMock).not.toHaveBeenCalled();
  });

  it('stores the theme only when asked to', async () => {
    await applyTheme('neon', true);
    expect(invokeMock).toHaveBeenCalledTimes(1);
    expect(invokeMock).toHaveBeenCalledWith('set_theme', { theme: 'neon' });
  });

  it.each([
    ['a rejected command', () => invokeMock.mockRejectedValue('disque plein')],
    ['no shell at all', () => { window.pennaroShell = undefined as never; }],
  ])('keeps the theme applied after %s', async (_label, breakShell) => {
    breakShell();
    await expect(applyTheme('psy', true)).resolves.toBeUndefined();
    expect(document.body.classList.contains('theme-psy')).toBe(true);
  });

  it('gives an unknown name its class and leaves no option selected', async () => {
    await applyTheme('violet', false);
    expect(document.body.className).toBe('theme-violet');
    expect(byId<HTMLSelectElement>('theme-select').selectedIndex).toBe(-1);
  });

  it('does not throw on a stored name that cannot be a class', async () => {
    await expect(applyTheme('bleu nuit', false)).resolves.toBeUndefined();
    expect([...document.body.classList].filter((c) => c.startsWith('theme-'))).toEqual([]);
  });

  it('stores the choice made in the menu, once even after a second initPage', async () => {
    initPage();
    initPage();
    document.body.classList.add('reading-mode');
    const select = byId<HTMLSelectElement>('theme-select');
    select.value = 'sepia';
    select.dispatchEvent(new Event('change'));
    await vi.waitFor(() => expect(invokeMock).toHaveBeenCalled());
    expect(invokeMock.mock.calls).toEqual([['set_theme', { theme: 'sepia' }]]);
    expect(document.body.classList.contains('theme-sepia')).toBe(true);
    expect(document.body.classList.contains('reading-mode')).toBe(true);
  });

  it('offers the six themes in order, each with a class the stylesheet colours', () => {
    const options = [...byId<HTMLSelectElement>('theme-select').options];
    expect(options.map((o) => [o.value, o.textContent])).toEqual([
      ['clair', 'Clair'], ['sombre', 'Sombre'], ['zen', 'Zen'],
      ['sepia', 'Sépia'], ['psy', 'Psychédélique'], ['neon', 'Néon'],
    ]);
    expect(options.map((o) => o.value)).toEqual([...THEMES]);
  });
});

describe('start state of the page', () => {
  it('starts light, with every overlay hidden and the start texts', () => {
    expect(document.documentElement.lang).toBe('fr');
    expect(document.title).toBe('Pennaro');
    expect(document.body.className).toBe('theme-clair');
    for (const id of ['search-bar', 'outline-panel', 'stats-panel', 'context-menu',
      'link-modal', 'wikilink-modal', 'prefs-modal', 'presentation']) {
      expect(byId(id).hidden, id).toBe(true);
    }
    expect(byId('tabbar').childNodes.length).toBe(0); // empty, so the stylesheet hides it
    expect(byId('path').textContent).toBe('(nouveau document)');
    expect(byId('counter').textContent).toBe('0 caractères');
    expect(byId('search-count').textContent).toBe('0 / 0');
    expect(byId('present-count').textContent).toBe('1 / 1');
  });

  it('shows a dash as version until start-up writes it', () => {
    expect(byId('app-version').textContent).toBe('—');
    showAppVersion();
    expect(byId('app-version').textContent).toBe('0.66.0');
    expect(APP_VERSION).toBe('0.66.0');
  });

  it('keeps the regions of the app in order, the editor between the two panels', () => {
    const order = [...byId('app').children].map((el) => el.id);
    expect(order).toEqual(['menubar', 'tabbar', 'toolbar', 'search-bar', 'reading-exit', 'workspace',
      'context-menu', 'link-modal', 'wikilink-modal', 'prefs-modal', 'presentation', 'statusbar']);
    expect([...byId('workspace').children].map((el) => el.id)).toEqual(['outline-panel', 'editor', 'stats-panel']);
  });

  it('has no duplicate ids and no button that would submit', () => {
    const ids = [...document.querySelectorAll('[id]')].map((el) => el.id);
    expect(new Set(ids).size).toBe(ids.length);
    for (const b of document.querySelectorAll('button')) expect(b.getAttribute('type'), b.outerHTML).toBe('button');
  });
});

describe('menus', () => {
  const entries = (menu: string) => {
    const item = [...document.querySelectorAll('.menu-item')]
      .find((m) => m.querySelector('.menu-trigger')?.textContent === menu)!;
    return [...item.querySelector('.dropdown')!.children].map((el) => {
      if (el.tagName === 'HR') return '---';
      if (!(el instanceof HTMLButtonElement)) return el.className;
      const kbd = el.querySelector('kbd')?.textContent;
      const label = el.textContent!.slice(0, kbd ? -kbd.length : undefined);
      return [label, el.dataset.action, kbd ?? ''].join(' | ');
    });
  };

  it('lists the entries of each menu with their action and shortcut', () => {
    expect([...document.querySelectorAll('.menu-trigger')].map((t) => t.textContent))
      .toEqual(['Fichier', 'Affichage', 'Outils', 'Aide']);
    expect(entries('Fichier')).toEqual([
      'Nouveau | new | Ctrl+N', 'Ouvrir… | open | Ctrl+O', 'Enregistrer | save | Ctrl+S',
      'Enregistrer sous… | save-as | Ctrl+Maj+S', '---', 'Fichiers récents ▸ | recents | ', '---',
      'Exporter en PDF… | export-pdf | ', 'Exporter en HTML… | export-html | ',
      'Imprimer (navigateur) | print | Ctrl+P', '---', 'Quitter | exit | ',
    ]);
    expect(entries('Affichage')).toEqual([
      'Rechercher / Remplacer… | find | Ctrl+F', '---', 'Plan (titres) | toggle-outline | Ctrl+Maj+O',
      'Statistiques | toggle-stats | Ctrl+Maj+I', '---', 'Mode lecture | reading | F11',
      'Mode présentation | presentation | F5', '---', 'theme-row',
    ]);
    expect(entries('Outils')).toEqual([
      'Préférences… | prefs | ', '---', 'Définir comme application par défaut .md (Windows) | register-md | ',
      '---', 'Ajouter au PATH Windows (appel CLI) | add-path | ', 'Retirer du PATH Windows | remove-path | ',
    ]);
    expect(entries('Aide')).toEqual(['about']);
  });

  it('marks the desktop and Windows entries', () => {
    const marked = (cls: string) => [...document.querySelectorAll(`.${cls}`)]
      .map((el) => (el as HTMLElement).dataset.action ?? el.id ?? el.tagName).map((s) => s || 'HR');
    expect(marked('desktop-only')).toEqual(['print', 'HR', 'exit', 'wikilink-create']);
    expect(marked('windows-only')).toEqual(['HR', 'register-md', 'HR', 'add-path', 'remove-path']);
  });

  it('writes the About box on three lines', () => {
    const about = document.querySelector('.about')!;
    expect(about.querySelector('b')!.textContent).toBe('Pennaro');
    expect(about.textContent!.replace(/\s+/g, ' ').trim()).toMatch(/^Pennaro v— — .+ Éditeur Markdown WYSIWYG$/);
    expect(about.querySelectorAll('br').length).toBe(2);
  });
});

describe('toolbar and context menu', () => {
  it('has twenty commands in five groups with their tooltips', () => {
    const groups: string[][] = [[]];
    for (const el of byId('toolbar').children) {
      if (el.classList.contains('sep')) groups.push([]);
      else groups.at(-1)!.push(`${(el as HTMLElement).dataset.cmd} ${el.textContent} ${el.getAttribute('title')}`);
    }
    expect(groups).toEqual([
      ['bold B Gras (Ctrl+B)', 'italic I Italique (Ctrl+I)', 'strike S Barré (Ctrl+Maj+X)',
        'code ⟨/⟩ Code inline (Ctrl+E)', 'superscript x² Exposant', 'subscript x₂ Indice'],
      ['h1 H1 Titre 1 (Ctrl+1)', 'h2 H2 Titre 2 (Ctrl+2)', 'h3 H3 Titre 3 (Ctrl+3)'],
      ['bulletList • Liste Liste à puces', 'orderedList 1. Liste numérotée', 'taskList ☐ Liste de tâches',
        'blockquote ❝ Citation', 'codeBlock { } Bloc de code', 'hr ― Trait horizontal'],
      ['link 🔗 Lien (Ctrl+K)', 'image 🖼 Image', 'table ▦ Insérer un tableau 3×3'],
      ['undo ↶ Annuler (Ctrl+Z)', 'redo ↷ Refaire (Ctrl+Maj+Z)'],
    ]);
    expect(byId('toolbar').querySelector('[data-cmd=bold] b')).not.toBeNull();
    expect(byId('toolbar').querySelector('[data-cmd=italic] i')).not.toBeNull();
    expect(byId('toolbar').querySelector('[data-cmd=strike] s')).not.toBeNull();
  });

  it('has the context menu in three groups', () => {
    const items = [...byId('context-menu').children]
      .map((el) => (el.tagName === 'HR' ? '---' : `${(el as HTMLElement).dataset.cmd}=${el.textContent}`));
    expect(items).toEqual([
      'bold=Gras', 'italic=Italique', 'strike=Barré', 'code=Code inline', 'superscript=Exposant', 'subscript=Indice',
      '---', 'h1=Convertir en Titre 1', 'h2=Convertir en Titre 2', 'h3=Convertir en Titre 3',
      'paragraph=Convertir en paragraphe', '---',
      'link=Insérer un lien…', 'image=Insérer une image…', 'table=Insérer un tableau',
    ]);
  });
});

describe('bars and dialogs', () => {
  it('lays out the search bar and the reading-mode exit', () => {
    const bar = byId('search-bar');
    expect([...bar.children].map((el) => el.id || el.className)).toEqual(['search-input', 'replace-input',
      'search-regex-label', 'search-count', 'search-prev', 'search-next', 'search-replace',
      'search-replace-all', 'search-close']);
    for (const [id, placeholder] of [['search-input', 'Rechercher…'], ['replace-input', 'Remplacer par…']]) {
      expect(byId(id).getAttribute('placeholder')).toBe(placeholder);
      expect(byId(id).getAttribute('autocomplete')).toBe('off');
    }
    const regex = bar.querySelector('.search-regex-label')!;
    expect(regex.getAttribute('title')).toBe('Recherche par expression régulière (captures $1, $2…)');
    expect(regex.textContent).toBe(' .*');
    expect(regex.firstElementChild!.id).toBe('search-regex');
    expect(['search-prev', 'search-next', 'search-replace', 'search-replace-all', 'search-close']
      .map((id) => `${byId(id).textContent}|${byId(id).title}`)).toEqual([
      '▲|Précédent (Maj+F3)', '▼|Suivant (F3)', 'Remplacer|Remplacer', 'Tout|Tout remplacer', '✕|Fermer (Échap)']);

    const exit = byId('reading-exit');
    expect(exit.textContent).toBe('✕ Quitter la lecture');
    expect(exit.title).toBe('Quitter le mode lecture (Échap)');
    expect(exit.querySelector('[aria-hidden="true"]')!.textContent).toBe('✕');
  });

  it('gives every dialog its title, fields and action row', () => {
    const dialog = (id: string) => {
      const overlay = byId(id);
      expect(overlay.className).toBe('modal-overlay');
      const box = overlay.querySelector(':scope > .modal')!;
      const actions = [...box.querySelector('.modal-actions')!.children]
        .map((b) => (b.className === 'modal-spacer' ? '|' : `${b.id}:${b.textContent}:${b.className}`));
      return { title: box.querySelector('h3')!.textContent, actions };
    };
    expect(dialog('link-modal')).toEqual({
      title: 'Insérer un lien',
      actions: ['link-remove:Retirer le lien:modal-secondary', '|', 'link-cancel:Annuler:', 'link-ok:OK:modal-primary'],
    });
    expect(dialog('wikilink-modal')).toEqual({
      title: 'Lien vers un fichier inexistant',
      actions: ['wikilink-browser:Ouvrir dans le navigateur:modal-secondary', '|', 'wikilink-cancel:Annuler:',
        'wikilink-create:Créer et ouvrir:modal-primary desktop-only'],
    });
    expect(dialog('prefs-modal')).toEqual({
      title: 'Préférences',
      actions: ['|', 'prefs-cancel:Annuler:', 'prefs-ok:Enregistrer:modal-primary'],
    });
    expect(byId('link-url').getAttribute('placeholder')).toBe('https://…');
    expect(byId('link-text').closest('label')!.firstChild!.textContent).toBe('Texte');
    expect(byId('link-url').closest('label')!.firstChild!.textContent).toBe('URL');
    expect(document.querySelector('#wikilink-modal .wikilink-msg')!.textContent).toBe('Ce fichier n\'existe pas encore :');
    expect(byId('wikilink-path').tagName).toBe('CODE');
    expect(byId('wikilink-path').className).toBe('wikilink-path');
  });

  it('has the preference rows in order with their limits', () => {
    const rows = [...document.querySelectorAll('#prefs-modal .modal > label, #prefs-modal .modal > hr')].map((row) => {
      if (row.tagName === 'HR') return row.className;
      const field = row.querySelector('input, select') as HTMLInputElement;
      const attrs = ['type', 'min', 'max', 'step', 'placeholder', 'autocomplete']
        .map((a) => field.getAttribute(a)).filter((v) => v !== null).join(',');
      return `${row.textContent!.replace(/\s+/g, ' ').replace(/Trait horizontal.*$/, '').trim()} #${field.id} ${attrs}`;
    });
    expect(rows).toEqual([
      'Largeur du contenu (px) #pref-editor-width number,400,2000,10',
      'Auto-enregistrement (secondes, 0 = désactivé) #pref-autosave number,0,3600,5',
      'Vitesse de lecture (mots/min) #pref-wpm number,50,1000,10',
      'Séparateur de diapos (présentation) #pref-separator ',
      'Format de date (Ctrl+;) #pref-date-format text',
      'Format date+heure (Ctrl+Maj+;) #pref-datetime-format text',
      'Auto-fermeture des paires ( [ { " ` #pref-autoclose checkbox',
      'pref-sep',
      'Auteur (page de garde PDF) #pref-pdf-author text,off',
      'Encoder les images en data URLs (export HTML) #pref-html-inline checkbox',
      'CSS externe pour l\'export HTML (optionnel) #pref-html-css text,chemin/style.css,off',
    ]);
    expect([...byId<HTMLSelectElement>('pref-separator').options].map((o) => `${o.value}=${o.textContent}`))
      .toEqual(['hr=Trait horizontal (---)', 'h1=Titre de niveau 1']);
    expect([...document.querySelectorAll('#prefs-modal .shortcut-hint')].map((h) => h.textContent))
      .toEqual(['(Ctrl+;)', '(Ctrl+Maj+;)']);
    const autoclose = byId('pref-autoclose').parentElement!;
    expect(autoclose.className).toBe('pref-check');
    expect(autoclose.textContent).toBe(' Auto-fermeture des paires ( [ { " `');
    expect(byId('pref-html-inline').parentElement!.className).toBe('pref-check');
  });

  it('lays out the presentation overlay', () => {
    const overlay = byId('presentation');
    expect(overlay.querySelector(':scope > .present-slide')).not.toBeNull();
    const bar = overlay.querySelector(':scope > .present-bar')!;
    expect([...bar.children].map((el) => `${el.id}:${el.textContent}:${el.getAttribute('title') ?? ''}`)).toEqual([
      'present-prev:◀:Précédent', 'present-count:1 / 1:', 'present-next:▶:Suivant', 'present-close:✕:Quitter (Échap)']);
  });
});

describe('stylesheet', () => {
  const COLOURS = ['--bg', '--chrome', '--panel', '--panel-2', '--border', '--border-soft', '--text', '--muted',
    '--accent', '--accent-soft', '--code-bg', '--code-fg', '--selection'];
  const block = (selector: string) => {
    const start = styleCss.indexOf(`${selector} {`);
    expect(start, selector).toBeGreaterThanOrEqual(0);
    return styleCss.slice(start, styleCss.indexOf('}', start));
  };
  const declared = (text: string) => [...text.matchAll(/(--[\w-]+)\s*:/g)].map((m) => m[1]);

  it('defines every colour in every theme, the shadow only in the dark one', () => {
    expect(declared(block(':root'))).toEqual(expect.arrayContaining([...COLOURS, '--shadow']));
    for (const theme of THEMES.filter((t) => t !== 'clair')) {
      const vars = declared(block(`body.theme-${theme}`));
      expect(vars.filter((v) => v !== '--shadow').sort(), theme).toEqual([...COLOURS].sort());
      expect(vars.includes('--shadow'), theme).toBe(theme === 'sombre');
    }
    expect(styleCss).not.toMatch(/\.theme-clair\b/);
  });

  it('takes every other colour from the variables', () => {
    const themes = [':root', ...THEMES.filter((t) => t !== 'clair').map((t) => `body.theme-${t}`)];
    let rest = styleCss.replace(/\/\*[\s\S]*?\*\//g, '');
    for (const selector of themes) rest = rest.replace(block(selector), '');
    const literals = rest.match(/#[0-9a-fA-F]{3,8}\b|rgba?\([^)]*\)/g) ?? [];
    // the dialog backdrop, the primary button's text, the completion list's shadow, print
    expect([...new Set(literals)].sort()).toEqual(['#000', '#00000059', '#fff', 'rgba(0, 0, 0, 0.25)']);
  });
});
