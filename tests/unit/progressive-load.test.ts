// A long text read in parts gives the document that reading it at once gives.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import { appendMarkdown, loadMarkdown, markdownParts, markdownReader, partEnd } from '../../src/main/editor';
import { getSearchState } from '../../src/extensions/search-replace';
import { makeEditor, read, write } from './editor-fixture';

const generator = ['../shared/bench/gen-doc.py', '../../shared/bench/gen-doc.py']
  .map((f) => path.resolve(__dirname, '../..', f))
  .find((f) => fs.existsSync(f));

function readInParts(text: string, size: number) {
  const editor = makeEditor();
  const parts = markdownParts(text, size, size, markdownReader(editor));
  loadMarkdown(editor, parts[0]);
  for (const part of parts.slice(1)) appendMarkdown(editor, part);
  return { parts, editor };
}

const TRICKY = [
  'intro *a*',
  '```\nfence\n\n# not a heading\n```',
  '# One',
  '~~~~\n\n## inside tildes\n~~~\n\n### still inside\n~~~~',
  '## Two\n- item\n- item\n\n# Three',
  '> quote\n\n#### Four',
  'para\nlazy\n\n#',
  '###### Six\n\n1. a\n2. b\n\n# Seven [[Lien]] x^2^ [^n]\n\n[^n]: note',
].join('\n\n');

describe('reading in parts', () => {
  it.each([
    ['mixed blocks, fences holding heading lines', TRICKY, 2],
    ['Windows line ends', TRICKY.replace(/\n/g, '\r\n'), 2],
  ])('%s: parts cut before headings only, the same document', (_, text, size) => {
    const { parts, editor } = readInParts(text, size);
    expect(parts.join('')).toBe(text);
    expect(parts.length).toBeGreaterThan(4);
    for (const part of parts.slice(1)) expect(part).toMatch(/^#/);
    expect(parts.some((p) => p.includes('# not a heading') && p.startsWith('#'))).toBe(false);
    const whole = read(text);
    expect(editor.state.doc.toJSON()).toEqual(whole.state.doc.toJSON());
    expect(write(editor)).toBe(write(whole));
  });

  // Lines that look like places to cut and are not: headings in fences that a shorter, other or
  // annotated fence does not close, blank lines of blanks only, a hashtag, an indented heading,
  // a fence in an item that ends with it, so that the next fence line opens a fence, a run of
  // backticks that opens none, a closing line with a no-break space, an opening one with a line
  // separator.
  const AWKWARD = [
    '# Début',
    '````md\n\n# in four backticks\n```\n\n## still in\n````',
    '~~~ \n\n# in tildes\n``` \n~~~',
    '```js\n\n# in code\n```js\n\n# still in code\n```',
    '   ```\n\n# in an indented fence\n   ```',
    'texte\n# heading right after text\n \t \n\n#hashtag\n\n #  indented heading',
    '# After fences',
    '- point\n\n  ```\n\n# after an item fence\n```\n\n# swallowed by a fence\n\n```',
    '# After the fence',
    '``` a`b\n\n# after a false fence\n\n```\n\n# in a real fence\n```',
    '```\n\n# in code\n```\u00a0\n\n# still in code\n```',
    '```\u2028\n\n# in code\n```',
    '| a | b |\n| - | - |\n| c | d |\n\n# after a table\n\n> citation\n>\n# after a quote',
    '\u00a0\n\n# after a line of a no-break space\n\nfin',
  ].join('\n\n');

  it.each([
    ['line feeds', AWKWARD],
    ['Windows line ends', AWKWARD.replace(/\n/g, '\r\n')],
  ])('%s: at every part size, parts start at real headings and read as the whole', (_, text) => {
    const whole = read(text);
    for (const size of [1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233]) {
      const { parts, editor } = readInParts(text, size);
      expect(parts.join('')).toBe(text);
      for (const part of parts.slice(1)) {
        expect(part).toMatch(/^#{1,6} /);
        expect(part).not.toMatch(/^# (in|still|swallowed)/);
      }
      expect(editor.state.doc.toJSON()).toEqual(whole.state.doc.toJSON());
    }
    // The smallest parts cut before every heading that can start one, and only there.
    expect(markdownParts(text, 1, 1, markdownReader(whole)).map((p) => p.split(/\r?\n/)[0])).toEqual([
      '# Début',
      '# After fences',
      '# After the fence',
      '# after a false fence',
      '# after a table',
      '# after a line of a no-break space',
    ]);
  });

  it('a fence left open runs to the end of the text, which is then its last part', () => {
    const text = '# A\n\ntexte\n\n```\n\n# B\n\n# C\n';
    const editor = makeEditor();
    expect(markdownParts(text, 1, 1, markdownReader(editor))).toEqual(['# A\n\ntexte\n\n```\n\n# B\n\n# C\n']);
    expect(markdownParts('# A\n\n' + text, 1, 1, markdownReader(editor))).toEqual(['# A\n\n', text]);
  });

  it('a part ends at the first cut at least its size away, or at the end', () => {
    const text = '# A\n\naa\n\n# B\n\nbb\n\n# C\n';
    expect(partEnd(text, 0, 1)).toBe(text.indexOf('# B'));
    expect(partEnd(text, 0, text.indexOf('# B') + 1)).toBe(text.indexOf('# C'));
    expect(partEnd(text, text.indexOf('# B'), 1)).toBe(text.indexOf('# C'));
    expect(partEnd(text, text.indexOf('# C'), 1)).toBe(text.length);
    expect(partEnd(text, 0, 0)).toBe(text.indexOf('# B'));
  });

  // A long part is read in pieces cut as parts are, put in at once: the awkward places to cut
  // then fall at every offset from the pieces' size, and links to definitions stay whole.
  it.each([
    ['awkward places, many times over', Array.from({ length: 90 }, (_, i) => `${AWKWARD}\n\n${'mot '.repeat(i * 7)}`).join('\n\n')],
    ['Windows line ends', Array.from({ length: 60 }, (_, i) => AWKWARD.replace(/\n/g, '\r\n') + '\r\n\r\n' + 'mot '.repeat(i * 11)).join('\r\n\r\n')],
    ['a definition at the end', `# Début\n\ntexte\n\n${Array.from({ length: 1200 }, (_, i) => `# T ${i}\n\nvoir [x][r] ${'mot '.repeat(20)}`).join('\n\n')}\n\n[r]: https://exemple.fr`],
  ])('%s: a long part read at once gives the whole document, in one change', (_, text) => {
    const editor = makeEditor();
    const first = partEnd(text, 0, 1, markdownReader(editor));
    loadMarkdown(editor, text.slice(0, first));
    const changes: unknown[] = [];
    editor.on('transaction', ({ transaction }) => transaction.docChanged && changes.push(transaction));
    appendMarkdown(editor, text.slice(first));
    expect(text.length - first).toBeGreaterThan(100 * 1024);
    expect(changes).toHaveLength(1);
    expect(editor.state.doc.toJSON()).toEqual(read(text).state.doc.toJSON());
  });

  it('a text with link reference definitions is read at once', () => {
    const text = 'voir [x][r]\n\n# A\n\ntexte\n\n# B\n\n[r]: https://exemple.fr';
    expect(markdownParts(text, 1)).toEqual([text]);
  });

  it('nothing is undone past the first part, and the parts do not mark the document', () => {
    const changes: unknown[] = [];
    const editor = makeEditor(undefined, () => changes.push(1));
    loadMarkdown(editor, '# A\n\n');
    appendMarkdown(editor, '# B\n\ntexte');
    editor.commands.undo();
    expect(write(editor)).toBe('# A\n\n# B\n\ntexte');
    expect(changes).toEqual([]);
  });

  it('a search under way goes on in the text read and counts the parts as they come', () => {
    const editor = makeEditor();
    editor.commands.setSearch('code', false);
    loadMarkdown(editor, '# Un code\n\n');
    expect(getSearchState(editor.state)).toMatchObject({ term: 'code', results: { length: 1 } });
    appendMarkdown(editor, '# Deux code\n\ndu `code`');
    expect(getSearchState(editor.state).results).toHaveLength(3);
  });

  it.runIf(!!generator)('the benchmark document read in parts is the same document', () => {
    const text = execFileSync('python3', [generator!, '96']).toString('utf8');
    const { parts, editor } = readInParts(text, 4096);
    expect(parts.length).toBeGreaterThan(10);
    expect(editor.state.doc.toJSON()).toEqual(read(text).state.doc.toJSON());
  });
});
