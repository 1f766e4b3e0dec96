// Figures, outline entries and search matches kept up to date from each transaction's changes
// equal what a walk of the whole document gives, after any sequence of edits.
import type { Editor } from '@tiptap/core';
import { Node as PmNode } from '@tiptap/pm/model';
import { TextSelection } from '@tiptap/pm/state';
import { describe, expect, it } from 'vitest';
import { findMatches, getSearchState } from '../../src/extensions/search-replace';
import { headingEntries } from '../../src/outline';
import { headingBlocks } from '../../src/outline-headings';
import { characterCount, computeStats, countWords } from '../../src/stats';
import { read, type, write } from './editor-fixture';

const SOURCE = [
  '# Titre un',
  'Le texte de la première partie, avec [un lien](https://exemple.fr) et [[Note]].',
  '## Sous-titre',
  '- élément le premier\n- élément le second',
  '> une citation le dit',
  '| a | b |\n| --- | --- |\n| le | la |',
  '```\nlet le = 1;\n```',
  'Une note[^1] et une image :',
  '![figure](x.png)',
  '[^1]: le détail',
  '---',
  'Fin le texte.',
].join('\n\n');

// The same document made of new nodes, so that nothing computed for the old ones is reused.
const fresh = (doc: PmNode): PmNode => PmNode.fromJSON(doc.type.schema, doc.toJSON());

function caretIn(editor: Editor, text: string, offset = 0): void {
  let at = -1;
  editor.state.doc.descendants((node, pos) => {
    if (at < 0 && node.isText && node.text!.includes(text)) at = pos + node.text!.indexOf(text) + offset;
    return at < 0;
  });
  if (at < 0) throw new Error(`no text ${text}`);
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, at)));
}

// Edits of every kind: typing, splitting and joining blocks, new headings and lists, a table
// row, a deletion across blocks, undo and redo.
const EDITS: [string, (editor: Editor) => void][] = [
  ['typing in a paragraph', (e) => (caretIn(e, 'première'), type(e, 'le le '))],
  ['splitting a paragraph', (e) => (caretIn(e, 'partie'), e.commands.splitBlock())],
  ['joining it back', (e) => (caretIn(e, 'partie'), e.commands.joinBackward())],
  ['a paragraph made a heading', (e) => (caretIn(e, 'Fin'), e.commands.setHeading({ level: 3 }))],
  ['a heading renamed', (e) => (caretIn(e, 'Sous-titre', 4), type(e, ' le'))],
  ['a list item split', (e) => (caretIn(e, 'second', 6), e.commands.splitListItem('listItem'), type(e, 'le troisième'))],
  ['a paragraph wrapped in a list', (e) => (caretIn(e, 'Une note'), e.commands.toggleBulletList())],
  ['typing in a table cell', (e) => (caretIn(e, 'la', 2), type(e, ' le'))],
  ['a table row added', (e) => (caretIn(e, 'la'), e.commands.addRowAfter())],
  ['a bold mark', (e) => e.chain().setTextSelection({ from: 3, to: 8 }).toggleBold().run()],
  [
    'a deletion across blocks',
    (e) => {
      let from = -1;
      let to = -1;
      e.state.doc.descendants((node, pos) => {
        if (node.isText && node.text!.includes('citation')) from = pos + 3;
        if (node.isText && node.text!.includes('let le')) to = pos + 4;
        return true;
      });
      e.chain().setTextSelection({ from, to }).deleteSelection().run();
    },
  ],
  ['undo', (e) => e.commands.undo()],
  ['redo', (e) => e.commands.redo()],
  ['an inserted heading with a hard break before it', (e) => (caretIn(e, 'Fin', 1), e.commands.setHardBreak(), e.commands.insertContent('## Nouveau le\n\ntexte'))],
];

describe('figures and outline after each edit', () => {
  it.each(EDITS.map(([name], i) => [name, i]))('after %s, the same as a whole walk', (_, upTo) => {
    const editor = read(SOURCE);
    computeStats(editor.state.doc);
    headingEntries(editor.state.doc);
    for (let i = 0; i <= (upTo as number); i++) {
      EDITS[i][1](editor);
      const { doc } = editor.state;
      const whole = fresh(doc);
      expect(computeStats(doc), EDITS[i][0]).toEqual(computeStats(whole));
      expect(characterCount(doc)).toBe((editor.storage.characterCount as { characters(): number }).characters());
      expect(computeStats(doc).words).toBe(countWords(whole));
      expect(headingEntries(doc)).toEqual(headingEntries(whole));
    }
  });

  // The status bar's count, carried on its own while the panel never asked for the figures,
  // and the figures then asked for in the middle of the edits.
  it('carries the character count alone, then the figures once asked for', () => {
    const editor = read(SOURCE);
    const editorCount = () => (editor.storage.characterCount as { characters(): number }).characters();
    expect(characterCount(editor.state.doc)).toBe(editorCount());
    EDITS.forEach(([name, edit], i) => {
      edit(editor);
      const { doc } = editor.state;
      expect(characterCount(doc), name).toBe(editorCount());
      if (i === Math.floor(EDITS.length / 2)) expect(computeStats(doc), name).toEqual(computeStats(fresh(doc)));
    });
    expect(computeStats(editor.state.doc)).toEqual(computeStats(fresh(editor.state.doc)));
  });
});

// A long document with a heading every ten blocks: the heading blocks and entries carried from
// the document before each edit equal those read from the edited document anew.
describe('outline headings after each edit of a long document', () => {
  const LONG = Array.from({ length: 600 }, (_, i) => (i % 10 ? `bloc ${i} le texte` : `## Titre ${i}`)).join('\n\n');
  const blockAt = (editor: Editor, rank: number) => {
    let pos = 0;
    for (let i = 0; i < rank; i++) pos += editor.state.doc.child(i).nodeSize;
    return pos;
  };
  const caretAt = (editor: Editor, rank: number, offset = 1) =>
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, blockAt(editor, rank) + offset)));
  const places = (doc: PmNode) => headingBlocks(doc).map(({ rank, offset, block }) => `${rank}@${offset} ${block.textContent}`);
  const LONG_EDITS: [string, (editor: Editor, rank: number) => void, boolean][] = [
    ['typing in a paragraph', (e, rank) => (caretAt(e, rank + 1, 3), type(e, 'le le')), true],
    ['a paragraph split', (e, rank) => (caretAt(e, rank + 2, 3), e.commands.splitBlock()), true],
    ['joined back', (e) => e.commands.joinBackward(), true],
    ['typing in a heading', (e, rank) => (caretAt(e, rank, 3), type(e, 'le')), false],
    ['a paragraph made a heading', (e, rank) => (caretAt(e, rank + 3), e.commands.setHeading({ level: 3 })), false],
    ['a heading deleted', (e, rank) => {
      const from = blockAt(e, rank);
      e.view.dispatch(e.state.tr.delete(from, from + e.state.doc.child(rank).nodeSize));
    }, false],
    ['blocks put in before', (e, rank) => {
      const { schema } = e.state;
      const blocks = [schema.nodes.paragraph.create(null, schema.text('un')), schema.nodes.heading.create({ level: 1 }, schema.text('Nouveau'))];
      e.view.dispatch(e.state.tr.insert(blockAt(e, rank), blocks));
    }, false],
    ['undo', (e) => e.commands.undo(), false],
    ['undo again', (e) => e.commands.undo(), false],
  ];
  it.each([['start', 0], ['middle', 300], ['end', 590]])('at the %s (block %i)', (_, rank) => {
    const editor = read(LONG);
    headingEntries(editor.state.doc);
    for (const [name, edit, kept] of LONG_EDITS) {
      const before = headingEntries(editor.state.doc);
      edit(editor, rank as number);
      const { doc } = editor.state;
      const whole = fresh(doc);
      expect(places(doc), name).toEqual(places(whole));
      expect(headingEntries(doc), name).toEqual(headingEntries(whole));
      // A list kept as it was tells the outline that no row changed.
      expect(headingEntries(doc) === before, name).toBe(kept);
    }
  });
});

// The highlights as drawn: each one's range and whether it is the current match.
function highlights(editor: Editor): string[] {
  return getSearchState(editor.state)
    .deco.find()
    .map((d) => `${d.from}-${d.to}${(d as unknown as { type: { attrs: { class: string } } }).type.attrs.class.includes('current') ? '*' : ''}`)
    .sort();
}

function expected(editor: Editor): { results: string[]; highlights: string[] } {
  const { results, current } = getSearchState(editor.state);
  const whole = findMatches(editor.state.doc, 'le', false);
  const at = current < whole.length ? current : 0;
  expect(current).toBe(at);
  return {
    results: Array.from(whole, (m) => `${m.from}-${m.to}`),
    highlights: Array.from(whole, (m, i) => `${m.from}-${m.to}${i === at && results.length ? '*' : ''}`).sort(),
  };
}

describe('search matches after each edit', () => {
  it.each([0, 3, 200])('with the current match at %d, the same as a whole search', (goto) => {
    const editor = read(SOURCE);
    editor.commands.setSearch('le');
    for (let i = 0; i < goto; i++) editor.commands.searchGoto(1);
    for (const [name, edit] of EDITS) {
      edit(editor);
      const want = expected(editor);
      expect(Array.from(getSearchState(editor.state).results, (m) => `${m.from}-${m.to}`), name).toEqual(want.results);
      expect(highlights(editor), name).toEqual(want.highlights);
    }
    expect(editor.view.dom.querySelectorAll('.search-match-current')).toHaveLength(1);
  });

  it('replace all is one step that the autolink skips, and one undo', () => {
    const editor = read(SOURCE + '\n\nvoir le site exemple.fr le');
    editor.commands.setSearch('le');
    const before = write(editor);
    const text = () => editor.state.doc.textBetween(0, editor.state.doc.content.size, '\n', ' ');
    const beforeText = text();
    const steps: number[] = [];
    const skipped: unknown[] = [];
    editor.on('transaction', ({ transaction }) => {
      if (!transaction.docChanged) return;
      steps.push(transaction.steps.length);
      skipped.push(transaction.getMeta('preventAutolink'));
    });
    const count = getSearchState(editor.state).results.length;
    expect(count).toBeGreaterThan(10);
    editor.commands.searchReplaceAll('Tout');
    expect(steps).toEqual([1]);
    expect(skipped).toEqual([true]);
    expect(text()).toBe(beforeText.replace(/le/gi, 'Tout'));
    expect(editor.state.doc.textContent).toContain('voir Tout site exempTout.fr Tout');
    expect(getSearchState(editor.state).results).toHaveLength(0);
    editor.commands.undo();
    expect(write(editor)).toBe(before);
    expect(getSearchState(editor.state).results).toHaveLength(count);
  });
});

describe('search highlights in a large document', () => {
  it('draws the matches of the range near the view only, and keeps every match counted', () => {
    const editor = read(Array.from({ length: 600 }, (_, i) => `bloc ${i} le texte`).join('\n\n'));
    editor.commands.setSearch('le');
    const drawn = () => getSearchState(editor.state).deco.find().length;
    expect(getSearchState(editor.state).results).toHaveLength(600);
    expect(drawn()).toBeLessThan(200);
    const pos = (block: number) => {
      let at = 0;
      for (let i = 0; i < block; i++) at += editor.state.doc.child(i).nodeSize;
      return at;
    };
    editor.commands.setSearchShown([pos(500), pos(520)]);
    const shown = getSearchState(editor.state).deco.find();
    expect(shown.length).toBe(21); // twenty blocks and the current match at the top
    expect(shown.filter((d) => d.from >= pos(500) && d.to <= pos(520))).toHaveLength(20);
    caretIn(editor, 'bloc 510');
    type(editor, 'le ');
    expect(Array.from(getSearchState(editor.state).results, (m) => `${m.from}-${m.to}`)).toEqual(
      Array.from(findMatches(editor.state.doc, 'le', false), (m) => `${m.from}-${m.to}`),
    );
    expect(getSearchState(editor.state).deco.find()).toHaveLength(22);
    editor.commands.setSearchShown(null);
    expect(drawn()).toBeLessThan(200);
  });
});
