import { describe, expect, it } from 'vitest';
import { displayName } from '../../src/platform';
import {
  activeAfterClose,
  closeConfirmText,
  defaultExportPath,
  docTitle,
  extOf,
  fileNameFromTitle,
  moveEntry,
  nextIndex,
  recentChoice,
  recentsPrompt,
  statusPathText,
  tabTitle,
  tabbarSignature,
} from '../../src/main/workspace-text';

describe('docTitle', () => {
  const forty = 'abcdefghijklmnopqrstuvwxyzabcdefghijklmn';
  it.each([
    ['# Titre\ntexte', 'Titre'],
    ['intro\n#\tTabulé  \n# Second', 'Tabulé'],
    [`# ${forty}`, `${forty.slice(0, 32)}…`],
    [`# ${'é'.repeat(32)}`, 'é'.repeat(32)],
    ['#Titre', null],
    ['## Sous-titre', null],
    ['# \n# Vrai', 'Vrai'], // "#" and one blank is no candidate
    ['#  \n# Vrai', null], // "#" and two blanks is the candidate, and it is empty
    ['```\n# Dans du code\n```', 'Dans du code'],
    ['', null],
  ])('%j gives %j', (markdown, title) => {
    expect(docTitle(markdown)).toBe(title);
  });
});

describe('names and paths', () => {
  it.each([
    [null, null],
    ['', null],
    ['C:\\docs\\note.md', 'note.md'],
    ['/home/a/b.md', 'b.md'],
    ['/home/a/', ''],
  ])('displayName(%j) is %j', (path, name) => {
    expect(displayName(path)).toBe(name);
  });

  it.each([
    ['C:\\docs\\note.md', 'pdf', 'C:\\docs\\note.pdf'],
    ['C:\\docs.old\\README', 'pdf', 'C:\\docs.old\\README.pdf'],
    ['/home/x.y/notes.tar.md', 'html', '/home/x.y/notes.tar.html'],
    ['/home/a/file.', 'pdf', '/home/a/file..pdf'],
    [null, 'pdf', 'document.pdf'],
  ])('defaultExportPath(%j, %j) is %j', (path, ext, out) => {
    expect(defaultExportPath(path, ext)).toBe(out);
  });

  it.each([
    ['photo.JPG', 'jpg'],
    ['notes.MKD', 'mkd'],
    ['C:\\a.b\\file', ''],
    ['archive.tar.gz', 'gz'],
    ['name.', ''],
  ])('extOf(%j) is %j', (path, ext) => {
    expect(extOf(path)).toBe(ext);
  });

  it('tab titles fall back from the file name to the heading, then "Document"', () => {
    expect(tabTitle({ path: null, markdown: '# Titre' })).toBe('Sans titre');
    expect(tabTitle({ path: '/a/b.md', markdown: '' })).toBe('b.md');
    expect(tabTitle({ path: '/a/', markdown: '# Titre' })).toBe('Titre');
    expect(tabTitle({ path: '/a/', markdown: '' })).toBe('Document');
  });

  it('status texts', () => {
    expect(statusPathText(null, false, '')).toBe('(nouveau document)');
    expect(statusPathText(null, true, '')).toBe('● (nouveau document)');
    expect(statusPathText('/d/n.md', true, '')).toBe('● n.md');
    expect(statusPathText('/d/', false, '# T')).toBe('T');
    expect(closeConfirmText('n.md')).toBe('« n.md » a des modifications non enregistrées.\nFermer quand même ?');
  });
});

describe('recent-file prompt', () => {
  it('lists the entries numbered from 1', () => {
    expect(recentsPrompt(['/a.md', '/b.md'])).toBe('Fichiers récents :\n\n1. /a.md\n2. /b.md\n\nTapez un numéro :');
  });
  it.each([
    ['2abc', 1],
    ['  1', 0],
    ['+2', 1],
    ['0', -1],
    ['', -1],
    ['3', -1],
    ['-1', -1],
    [null, -1],
  ])('answer %j picks %j of two', (answer, index) => {
    expect(recentChoice(answer, 2)).toBe(index);
  });
});

describe('tab index rules', () => {
  it.each([
    [0, 2, 'BCA'],
    [2, 0, 'CAB'],
    [0, 1, 'BAC'],
    [1, 0, 'BAC'],
  ])('moving %i onto %i gives %s, the active tab followed', (from, to, order) => {
    const list = ['A', 'B', 'C'];
    const active = moveEntry(list, from, to, 1);
    expect(list.join('')).toBe(order);
    expect(list[active]).toBe('B');
  });

  it('next tab wraps at both ends', () => {
    expect(nextIndex(0, -1, 3)).toBe(2);
    expect(nextIndex(2, 1, 3)).toBe(0);
    expect(nextIndex(1, 1, 3)).toBe(2);
  });

  it.each([
    // removed, active, remaining -> active after
    [0, 0, 0, -1],
    [2, 2, 2, 1], // the last one closed: the new last
    [1, 1, 2, 1], // the one to its right takes its place
    [0, 2, 2, 1], // left of the active one
    [2, 0, 2, 0], // right of it
  ])('closing %i with %i active and %i left activates %i', (removed, active, remaining, after) => {
    expect(activeAfterClose(removed, active, remaining)).toBe(after);
  });

  it('the signature tells the active index, titles and marks', () => {
    const tabs = [
      { path: '/a.md', markdown: '', dirty: true, scrollTop: 0 },
      { path: null, markdown: '', dirty: false, scrollTop: 0 },
    ];
    expect(tabbarSignature(tabs, 1)).toBe('1|a.md*Sans titre');
  });
});

describe('fileNameFromTitle', () => {
  it.each([
    ['Compte rendu 2024/05 : réunion', 'Compte rendu 2024-05 - réunion'],
    ['a\\b/c:d?e*f"g<h>i|j', 'a-b-c-d-e-f-g-h-i-j'],
    ['Notes du jour', 'Notes du jour'],
    ['Été — café, déjà vu (2)', 'Été — café, déjà vu (2)'],
    ['///', '---'],
  ])('%s gives %s', (title, name) => {
    expect(fileNameFromTitle(title)).toBe(name);
  });
});
