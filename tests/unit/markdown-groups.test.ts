import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { describe, expect, test } from 'vitest';
import { createGroupWriter } from '../../src/main/markdown-chunks';
import { doc, h, li, ol, p, t, ul } from './doc-builders';
import { read, writeDoc, makeEditor } from './editor-fixture';

type Storage = { serializer: { serialize(doc: unknown): string } };

// Groups cut once they reach `size`, at the first place a group may start.
function inGroups(editor: ReturnType<typeof makeEditor>, size: number): string {
  const { serializer } = editor.storage.markdown as Storage;
  return createGroupWriter(serializer, { cutBefore: (_block, sofar) => sofar >= size }).write(editor.state.doc);
}

function onePass(editor: ReturnType<typeof makeEditor>): string {
  return (editor.storage.markdown as Storage).serializer.serialize(editor.state.doc);
}

const generator = ['../shared/bench/gen-doc.py', '../../shared/bench/gen-doc.py']
  .map((f) => path.resolve(__dirname, '../..', f))
  .find((f) => fs.existsSync(f));

describe('writing in groups of blocks', () => {
  test('small groups give the text of one pass over a mixed document', () => {
    const source = [
      '# T', 'a', '', '- x', '- y', '', '- z', '1. o', '', '1) p', 'b', '```\ncode\n```', '> q', '| A |\n| - |\n| 1 |',
      'c *d*', '## e', '[^1]: f', '- [ ] g',
    ].join('\n\n');
    const editor = read(source);
    for (const size of [1, 2, 5, 50]) expect(inGroups(editor, size)).toBe(onePass(editor));
  });

  test('a group that opens with a mark gets the same delimiter placement as the middle of a text', () => {
    const editor = makeEditor();
    editor.commands.setContent(doc(p(t('y')), p(t('(a)', 'bold'), t('x'))), false);
    for (const size of [1, 50]) expect(inGroups(editor, size)).toBe('y\n\n**(a**)x');
  });

  test('leading empty paragraphs write nothing; adjacent lists keep their separation', () => {
    expect(writeDoc(doc(p(), p(), p(t('a'))))).toBe('a');
    expect(writeDoc(doc(ul(true, li(p(t('a')))), ul(true, li(p(t('b')))), ol(1, true, li(p(t('c')))), ol(1, true, li(p(t('d')))), h(1, t('h'))))).toBe(
      '- a\n\n\n* b\n\n1. c\n\n\n1) d\n\n# h',
    );
  });

  test.runIf(!!generator)('the benchmark document is written as one pass would', () => {
    const text = execFileSync('python3', [generator!, '96']).toString('utf8');
    const editor = read(text);
    expect(inGroups(editor, 512)).toBe(onePass(editor));
  });
});
