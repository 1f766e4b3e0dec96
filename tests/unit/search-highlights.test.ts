// A new term highlighted near the view first and outwards after each frame, the current match
// moved without a new search, and replace-all with its undo and redo: at every step the count is
// whole, the current mark is on the current match, and once the highlights are all made they are
// those a search made afresh would make.
import type { Editor } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import { TextSelection } from '@tiptap/pm/state';
import { describe, expect, it } from 'vitest';
import { findMatches, getSearchState, searchPluginKey } from '../../src/extensions/search-replace';
import { read, write } from './editor-fixture';

// 500 top-level blocks (a large document) and 60 (every match highlighted).
const source = (blocks: number): string =>
  Array.from({ length: blocks }, (_, i) => (i % 7 === 3 ? `- item ${i} Lent\n- le lit` : `Le bloc ${i} lit le livre, ${i % 5 ? 'là' : 'LE'}.`)).join('\n\n');

const blockPos = (doc: PmNode, rank: number): number => {
  let pos = 0;
  for (let i = 0; i < rank; i++) pos += doc.child(i).nodeSize;
  return pos;
};

const marks = (editor: Editor): string[] =>
  getSearchState(editor.state)
    .deco.find()
    .map((d) => `${d.from}-${d.to}${d.spec.current ? '*' : ''}`)
    .sort();

const topBlock = (doc: PmNode, pos: number): [number, number] => {
  const $pos = doc.resolve(pos);
  return [$pos.before(1), $pos.after(1)];
};

// The highlights of the current term as a search made afresh over the same range gives them:
// those of the range, and those of the blocks holding an end of the selection outside it.
function afresh(editor: Editor): string[] {
  const { term, regex, caseSensitive, current, shown } = getSearchState(editor.state);
  const { doc, selection } = editor.state;
  const results = findMatches(doc, term, regex, caseSensitive);
  const range = shown ?? [0, doc.content.size];
  const apart = shown ? [selection.anchor, selection.head].map((pos) => topBlock(doc, pos)).filter(([a, b]) => b <= range[0] || a >= range[1]) : [];
  const inside = (m: { from: number; to: number }, [from, to]: number[]) => m.to > from && m.from < to;
  return Array.from(results, (m, i) => ({ m, i }))
    .filter(({ m, i }) => i === current || inside(m, range) || apart.some((a) => inside(m, a)))
    .map(({ m, i }) => `${m.from}-${m.to}${i === current ? '*' : ''}`)
    .sort();
}

// A term as the search bar gives it, the view showing the blocks of ranks `from` to `to`.
function search(editor: Editor, term: string, near: [number, number] | null, extra: { caseSensitive?: boolean; regex?: boolean } = {}): void {
  const { doc } = editor.state;
  const meta = { term, regex: false, caseSensitive: false, current: 0, ...extra, near: near && [blockPos(doc, near[0]), blockPos(doc, near[1])] };
  editor.view.dispatch(editor.state.tr.setMeta(searchPluginKey, meta));
}

// Lets the frames go by until every highlight is made (a bounded number of them).
async function settle(editor: Editor): Promise<number> {
  let frames = 0;
  while (getSearchState(editor.state).fresh && frames < 100) {
    await new Promise((resolve) => setTimeout(resolve, 20));
    frames++;
  }
  return frames;
}

function expectWhole(editor: Editor, what: string): void {
  const { term, regex, caseSensitive, results, current } = getSearchState(editor.state);
  const found = findMatches(editor.state.doc, term, regex, caseSensitive);
  expect(Array.from(results, (m) => `${m.from}-${m.to}`), what).toEqual(Array.from(found, (m) => `${m.from}-${m.to}`));
  const currentMarks = marks(editor).filter((m) => m.endsWith('*'));
  expect(currentMarks, what).toEqual(results.length ? [`${results.from(current)}-${results.to(current)}*`] : []);
}

describe('highlights of a new term', () => {
  const terms: [string, string, { caseSensitive?: boolean; regex?: boolean }][] = [
    ['narrowed', 'l', {}],
    ['narrowed again', 'le', {}],
    ['narrowed to a word', 'le l', {}],
    ['widened', 'l', {}],
    ['made case-sensitive', 'Le', { caseSensitive: true }],
    ['the same letters, case ignored', 'Le', {}],
    ['a pattern', 'l[ei]', { regex: true }],
    ['the same text, read literally', 'l[ei]', {}],
    ['emptied', '', {}],
    ['set again', 'bloc', {}],
  ];

  it.each([
    ['a large document, near its middle', 500, [300, 312] as [number, number], [290, 330] as [number, number]],
    ['a large document, at its start', 500, [0, 10] as [number, number], [0, 40] as [number, number]],
    ['a document highlighted whole', 60, [20, 30] as [number, number], null],
  ])('%s: near the view at once, everywhere after a few frames', async (_, blocks, near, shown) => {
    const editor = read(source(blocks));
    const { doc } = editor.state;
    if (shown) editor.commands.setSearchShown([blockPos(doc, shown[0]), blockPos(doc, shown[1])]);
    for (const [what, term, extra] of terms) {
      search(editor, term, near, extra);
      expectWhole(editor, what);
      // The blocks in view show the new term's matches and nothing else.
      const [from, to] = [blockPos(doc, near[0]), blockPos(doc, near[1])];
      const inView = (m: string) => Number(m.split('-')[0]) >= from && Number(m.split('-')[0]) < to;
      expect(marks(editor).filter(inView), what).toEqual(afresh(editor).filter(inView));
      const frames = await settle(editor);
      expect(getSearchState(editor.state).fresh, what).toBeNull();
      if (term && blocks > 100) expect(frames, what).toBeGreaterThan(0);
      expect(marks(editor), what).toEqual(afresh(editor));
      expect(editor.view.dom.querySelectorAll('.search-match').length, what).toBe(marks(editor).length);
    }
  });

  it('counts by case and pattern as asked', () => {
    const editor = read(source(60));
    const count = (term: string, extra: { caseSensitive?: boolean; regex?: boolean }) => {
      search(editor, term, null, extra);
      return getSearchState(editor.state).results.length;
    };
    const ignored = count('Le', {});
    const sensitive = count('Le', { caseSensitive: true });
    expect(sensitive).toBeGreaterThan(0);
    expect(sensitive).toBeLessThan(ignored);
    expect(count('Le', {})).toBe(ignored);
    expect(count('l.', { regex: true })).toBeGreaterThan(count('l.', {}));
  });

  it('a change of the document while the highlights are being made makes them all', () => {
    const editor = read(source(500));
    const { doc } = editor.state;
    editor.commands.setSearchShown([blockPos(doc, 100), blockPos(doc, 300)]);
    search(editor, 'l', [150, 160]);
    search(editor, 'livre', [150, 160]);
    expect(getSearchState(editor.state).fresh).not.toBeNull();
    editor.view.dispatch(editor.state.tr.insertText('livre ', blockPos(editor.state.doc, 155) + 1));
    expect(getSearchState(editor.state).fresh).toBeNull();
    expectWhole(editor, 'typed');
    expect(marks(editor)).toEqual(afresh(editor));
  });

  it('the same term asked again makes the first match current and keeps the count; moving keeps the highlights', async () => {
    const editor = read(source(500));
    const { doc } = editor.state;
    editor.commands.setSearchShown([blockPos(doc, 100), blockPos(doc, 300)]);
    search(editor, 'lit', [150, 160]);
    await settle(editor);
    const { results } = getSearchState(editor.state);
    for (let i = 0; i < 3; i++) editor.commands.searchGoto(-1);
    expect(getSearchState(editor.state).current).toBe(results.length - 3);
    expectWhole(editor, 'moved back');
    expect(marks(editor)).toEqual(afresh(editor));
    search(editor, 'lit', [150, 160]);
    expect(getSearchState(editor.state).results).toBe(results);
    expect(getSearchState(editor.state).current).toBe(0);
    expect(marks(editor)).toEqual(afresh(editor));
  });
});

describe('the blocks holding the ends of the selection away from the highlighted range', () => {
  // In a large document these blocks are drawn apart from the blocks near the view.
  const caretIn = (editor: Editor, rank: number, anchorRank = rank) => {
    const { doc } = editor.state;
    const at = (r: number) => blockPos(doc, r) + 3;
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(doc, at(anchorRank), at(rank))));
  };
  const highlightsIn = (editor: Editor, rank: number): number => {
    const [from, to] = [blockPos(editor.state.doc, rank), blockPos(editor.state.doc, rank + 1)];
    return marks(editor).filter((m) => Number(m.split('-')[0]) >= from && Number(m.split('-')[0]) < to).length;
  };
  const matchesIn = (editor: Editor, rank: number): number => {
    const [from, to] = [blockPos(editor.state.doc, rank), blockPos(editor.state.doc, rank + 1)];
    return [...getSearchState(editor.state).results].filter((m) => m.from >= from && m.from < to).length;
  };

  it('show their matches as the selection, the range, the term and the text change', async () => {
    const editor = read(source(500));
    editor.commands.setSearchShown([blockPos(editor.state.doc, 100), blockPos(editor.state.doc, 300)]);
    const steps: [string, (e: Editor) => void, number[], number[]][] = [
      ['a term with the caret far below the range', (e) => (caretIn(e, 450), search(e, 'le', [150, 160])), [450], [20]],
      ['the caret moved above it', (e) => caretIn(e, 20), [20], [450]],
      ['a selection from above the range to below it', (e) => caretIn(e, 470, 10), [10, 470], [20]],
      ['the range moved over the head', (e) => e.commands.setSearchShown([blockPos(e.state.doc, 400), blockPos(e.state.doc, 480)]), [10, 470], [20]],
      ['another term', (e) => search(e, 'lit', [440, 450]), [10, 470], [20]],
      ['text typed where the anchor is', (e) => e.view.dispatch(e.state.tr.insertText('lit lit ', blockPos(e.state.doc, 10) + 1)), [10], [20]],
      ['the caret in a block of the range', (e) => caretIn(e, 450), [450], [10]],
    ];
    for (const [what, act, shown, bare] of steps) {
      act(editor);
      await settle(editor);
      expectWhole(editor, what);
      for (const rank of shown) {
        expect(matchesIn(editor, rank), `${what}: block ${rank} has matches`).toBeGreaterThan(0);
        expect(highlightsIn(editor, rank), `${what}: block ${rank}`).toBe(matchesIn(editor, rank));
      }
      for (const rank of bare) expect(highlightsIn(editor, rank), `${what}: block ${rank}`).toBe(0);
      expect(marks(editor), what).toEqual(afresh(editor));
      expect(editor.view.dom.querySelectorAll('.search-match').length, what).toBe(marks(editor).length);
    }
  });
});

describe('replace all, undone and redone', () => {
  it.each([
    ['a large document', 500, [240, 260] as [number, number] | null],
    ['a small one', 60, null],
  ])('%s: text, count, highlights and the caret where they were', (_, blocks, shown) => {
    const editor = read(source(blocks));
    const original = write(editor);
    const { doc } = editor.state;
    if (shown) editor.commands.setSearchShown([blockPos(doc, shown[0]), blockPos(doc, shown[1])]);
    // The caret inside the word "livre" of the middle block: after the replacements before it.
    const rank = Math.floor(blocks / 2);
    const caretText = doc.child(rank).textContent;
    const caret = blockPos(doc, rank) + 1 + caretText.indexOf('livre') + 2;
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(doc, caret)));
    editor.commands.setSearch('le');
    const count = getSearchState(editor.state).results.length;
    const before = marks(editor);

    expect(editor.commands.searchReplaceAll('LES')).toBe(true);
    const replaced = write(editor);
    expect(replaced).toBe(original.replace(/le/gi, 'LES'));
    expect(getSearchState(editor.state).results).toHaveLength(count);
    expectWhole(editor, 'replaced');
    expect(marks(editor)).toEqual(afresh(editor));
    const { $head } = editor.state.selection;
    expect($head.parent.textContent.slice(0, $head.parentOffset)).toBe(caretText.replace(/le/gi, 'LES').slice(0, $head.parentOffset));
    expect($head.parent.textContent.slice($head.parentOffset).startsWith('vre')).toBe(true);

    editor.commands.undo();
    expect(write(editor)).toBe(original);
    expect(getSearchState(editor.state).results).toHaveLength(count);
    expect(editor.state.selection.head).toBe(caret);
    expectWhole(editor, 'undone');
    expect(marks(editor)).toEqual(before);

    editor.commands.redo();
    expect(write(editor)).toBe(replaced);
    expectWhole(editor, 'redone');
    expect(marks(editor)).toEqual(afresh(editor));
  });
});

// A change of too many places to follow one by one (many steps, or many text blocks) is
// followed block by block: the blocks it kept keep their matches, moved; the others are searched.
describe('matches after a change of many blocks', () => {
  const paragraphs = (editor: Editor, count: number, text: string) =>
    Array.from({ length: count }, (_, i) => editor.schema.nodes.paragraph.create(null, editor.schema.text(`${text} ${i}`)));
  const changes: [string, (editor: Editor) => void][] = [
    ['text typed at the start of a hundred blocks, one step each', (editor) => {
      const tr = editor.state.tr;
      for (let rank = 300; rank >= 100; rank -= 2) tr.insertText('le lit ', blockPos(tr.doc, rank) + 1);
      editor.view.dispatch(tr);
    }],
    ['two hundred blocks put in again as new nodes of the same text', (editor) => {
      const { doc } = editor.state;
      const copies = Array.from({ length: 200 }, (_, i) => doc.child(150 + i).copy(doc.child(150 + i).content));
      editor.view.dispatch(editor.state.tr.replaceWith(blockPos(doc, 150), blockPos(doc, 350), copies));
    }],
    ['two hundred blocks deleted', (editor) => {
      const { doc } = editor.state;
      editor.view.dispatch(editor.state.tr.delete(blockPos(doc, 100), blockPos(doc, 300)));
    }],
    ['a hundred blocks put in for fifty', (editor) => {
      const { doc } = editor.state;
      editor.view.dispatch(editor.state.tr.replaceWith(blockPos(doc, 200), blockPos(doc, 250), paragraphs(editor, 100, 'Le lit, la lie')));
    }],
    ['every block of a range and the ones around it changed, one step each', (editor) => {
      const tr = editor.state.tr;
      for (let rank = 260; rank >= 240; rank--) tr.insertText('Lie ', blockPos(tr.doc, rank) + 1);
      tr.insertText('le ', 1);
      tr.insertText(' lit', tr.doc.content.size - 1);
      for (let rank = 120; rank >= 100; rank--) tr.delete(blockPos(tr.doc, rank) + 1, blockPos(tr.doc, rank) + 4);
      editor.view.dispatch(tr);
    }],
    ['all replaced by a text that holds the term', (editor) => void editor.commands.searchReplaceAll('LE LIT')],
  ];
  const terms: [string, { caseSensitive?: boolean; regex?: boolean }][] = [
    ['le', {}],
    ['l(i|e)', { regex: true }],
    ['Le', { caseSensitive: true }],
    ['^le', { regex: true }],
  ];
  it.each(changes)('%s', (_, change) => {
    for (const [term, extra] of terms) {
      const editor = read(source(500));
      const { doc } = editor.state;
      editor.commands.setSearchShown([blockPos(doc, 200), blockPos(doc, 300)]);
      search(editor, term, null, extra);
      for (let i = 0; i < 5; i++) editor.commands.searchGoto(1);
      change(editor);
      const what = `${term} ${JSON.stringify(extra)}`;
      expectWhole(editor, what);
      expect(marks(editor), what).toEqual(afresh(editor));
      editor.commands.undo();
      expectWhole(editor, `${what}, undone`);
      expect(marks(editor), `${what}, undone`).toEqual(afresh(editor));
    }
  });
});
