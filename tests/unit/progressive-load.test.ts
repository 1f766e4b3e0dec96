// A long text read in parts gives the document that reading it at once gives.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import { appendMarkdown, loadMarkdown, markdownParts } from '../../src/main/editor';
import { makeEditor, read, write } from './editor-fixture';

const generator = ['../shared/bench/gen-doc.py', '../../shared/bench/gen-doc.py']
  .map((f) => path.resolve(__dirname, '../..', f))
  .find((f) => fs.existsSync(f));

function readInParts(text: string, size: number) {
  const parts = markdownParts(text, size, size);
  const editor = makeEditor();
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

  it.runIf(!!generator)('the benchmark document read in parts is the same document', () => {
    const text = execFileSync('python3', [generator!, '96']).toString('utf8');
    const { parts, editor } = readInParts(text, 4096);
    expect(parts.length).toBeGreaterThan(10);
    expect(editor.state.doc.toJSON()).toEqual(read(text).state.doc.toJSON());
  });
});
