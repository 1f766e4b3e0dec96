// The writer keeps each group's text with its blocks and writes again only the groups whose
// blocks changed. Whatever the edits, the text it gives must be the very text of one pass of the
// writer over the document as it stands, and of a writer that keeps nothing.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import type { Editor } from '@tiptap/core';
import type { Node as PmNode, Schema } from '@tiptap/pm/model';
import { EditorState, TextSelection, type Command, type Transaction } from '@tiptap/pm/state';
import { joinBackward, setBlockType, splitBlock, toggleMark, wrapIn } from '@tiptap/pm/commands';
import { liftListItem, splitListItem, wrapInList } from '@tiptap/pm/schema-list';
import { describe, expect, test } from 'vitest';
import { createGroupWriter, type CutRule, type GroupWriter } from '../../src/main/markdown-chunks';
import { readMarkdownDocument } from '../../src/main/editor';
import { writtenForm, type MarkdownStorage } from '../../src/main/markdown-dialect';
import { exampleText, type Example } from './markdown-meaning.mjs';
import { br, code, doc, fnDef, h, li, ol, p, quote, t, table, td, th, tr, ul } from './doc-builders';
import { makeEditor, read, type } from './editor-fixture';

const { tests: examples } = createRequire(import.meta.url)('commonmark-spec') as { tests: Example[] };

const generator = ['../shared/bench/gen-doc.py', '../../shared/bench/gen-doc.py']
  .map((f) => path.resolve(__dirname, '../..', f))
  .find((f) => fs.existsSync(f));

const storageOf = (editor: Editor) => editor.storage.markdown as MarkdownStorage;

// One pass of the writer over the whole document, after the same one-letter lead paragraph as
// every group has (the writer treats a mark at the very start of its output apart).
function onePass(editor: Editor, doc: PmNode): string {
  const { schema } = editor;
  const lead = schema.nodes.paragraph.create(null, schema.text('x'));
  const out = storageOf(editor).serializer.serialize(writtenForm(doc.type.create(null, [lead, ...blocksOf(doc)])));
  return out === 'x' ? '' : out.slice(3);
}

const blocksOf = (doc: PmNode): PmNode[] => Array.from({ length: doc.childCount }, (_, i) => doc.child(i));

// A writer over the editor's own writing rules that counts the groups it writes.
function countingWriter(editor: Editor, cutBefore?: CutRule): { writer: GroupWriter; written: () => number } {
  const { serializer } = storageOf(editor);
  let count = 0;
  const counting = { serialize: (doc: PmNode) => (count++, serializer.serialize(doc)) };
  return { writer: createGroupWriter(counting, { prepare: writtenForm, cutBefore }), written: () => count };
}

const fresh = (editor: Editor, doc: PmNode, cutBefore?: CutRule): string =>
  createGroupWriter(storageOf(editor).serializer, { prepare: writtenForm, cutBefore }).write(doc);

// Cuts at every place a group may start: as many group edges as there can be.
const everyPlace: CutRule = () => true;

function readDoc(editor: Editor, markdown: string): PmNode {
  return readMarkdownDocument(editor, markdown) ?? read(markdown, editor).state.doc;
}

function benchmarkDoc(editor: Editor, kib: number): PmNode {
  return readDoc(editor, execFileSync('python3', [generator!, String(kib)], { maxBuffer: 64 << 20 }).toString('utf8'));
}

// The CommonMark examples one after the other in one document: every kind of block next to
// every other, and many places where a group starts.
function examplesDoc(editor: Editor): PmNode {
  const blocks = examples.flatMap((example) => blocksOf(readDoc(editor, exampleText(example))));
  return editor.schema.topNodeType.create(null, blocks);
}

// ---- seeded edits of every kind ----

function seeded(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

type Random = () => number;
const pick = <T,>(random: Random, items: readonly T[]): T => items[Math.floor(random() * items.length)];

interface Place {
  pos: number;
  node: PmNode;
  container: string;
}

// Every text block with where it sits: the top level, a list, a table, a quote, a footnote.
function textBlocks(doc: PmNode): Place[] {
  const places: Place[] = [];
  doc.descendants((node, pos, parent) => {
    if (!node.isTextblock) return true;
    let container = parent?.type.name ?? 'doc';
    const $pos = doc.resolve(pos);
    for (let d = $pos.depth; d > 0; d--) {
      const name = $pos.node(d).type.name;
      if (['listItem', 'taskItem', 'tableCell', 'tableHeader', 'blockquote'].includes(name)) {
        container = name;
        break;
      }
    }
    places.push({ pos, node, container: node.type.name === 'footnoteDefinition' ? 'footnote' : container });
    return false;
  });
  return places;
}

// A text block, favouring each kind of place in turn so that lists, tables, quotes and footnotes
// are edited as often as the paragraphs of the top level.
function someTextBlock(doc: PmNode, random: Random): Place | null {
  const places = textBlocks(doc);
  if (!places.length) return null;
  const kinds = [...new Set(places.map((p) => p.container))];
  const kind = pick(random, kinds);
  return pick(random, places.filter((p) => p.container === kind));
}

const inside = (place: Place, random: Random): number => place.pos + 1 + Math.floor(random() * (place.node.content.size + 1));
const startOf = (place: Place): number => place.pos + 1;

// The top-level indexes where a group may start (and index 0 and the end).
function groupEdges(doc: PmNode): number[] {
  const edges = [0, doc.childCount];
  doc.forEach((block, _offset, i) => {
    if ((block.type.name === 'paragraph' || block.type.name === 'heading') && block.content.size > 0) edges.push(i);
  });
  return edges;
}

const offsetOfIndex = (doc: PmNode, index: number): number => {
  let pos = 0;
  for (let i = 0; i < index; i++) pos += doc.child(i).nodeSize;
  return pos;
};

const SNIPPETS = [
  '# Title', 'plain *text* here', '**bold** first', '_em_ first and [link](u)', '- a\n- b', '* c', '1. one\n2. two', '3) three',
  '- [ ] task\n- [x] done', '> quote\n> more', '> - in a quote', '```\ncode\n```', '    indented', '---', '| a | b |\n| - | - |\n| 1 | 2 |',
  '[^n]: a note', 'see [^n] here', '![alt](i.png)', 'text with a hard  \nbreak', '[[Wiki]] and **[[Bold wiki]]**', '', 'x^2^ and H~2~O',
];
// A line break typed in a text ends its block's text with a line end, where the join of two
// groups puts one line end less.
const TYPED = ['x', ' ', '*', '_', '**', '#', '1. ', '- ', '`', '[', ']', '\\', '>', '|', 'é', '&amp;', '<b>', '~', '^', '!', '\n'];

type Edit = (state: EditorState, random: Random, snippets: PmNode[][]) => Transaction | null;

function run(state: EditorState, pos: number, command: Command): Transaction | null {
  const at = state.apply(state.tr.setSelection(TextSelection.create(state.doc, pos)));
  let result: Transaction | null = null;
  command(at, (tr) => (result = tr));
  return result;
}

function inTextBlock(state: EditorState, random: Random, f: (place: Place) => Transaction | null): Transaction | null {
  const place = someTextBlock(state.doc, random);
  return place ? f(place) : null;
}

const EDITS: Record<string, Edit> = {
  typing: (state, random) => inTextBlock(state, random, (place) => state.tr.insertText(pick(random, TYPED), inside(place, random))),
  typingAtStart: (state, random) => inTextBlock(state, random, (place) => state.tr.insertText(pick(random, TYPED), startOf(place))),
  deleting: (state, random) =>
    inTextBlock(state, random, (place) => {
      const from = inside(place, random);
      const to = Math.min(place.pos + 1 + place.node.content.size, from + 1 + Math.floor(random() * 4));
      return from < to ? state.tr.delete(from, to) : null;
    }),
  splitting: (state, random) =>
    inTextBlock(state, random, (place) => {
      const schema = state.schema;
      const item = place.container === 'taskItem' ? schema.nodes.taskItem : schema.nodes.listItem;
      return run(state, inside(place, random), place.container.endsWith('Item') && random() < 0.5 ? splitListItem(item) : splitBlock);
    }),
  joining: (state, random) => inTextBlock(state, random, (place) => run(state, startOf(place), joinBackward)),
  insertingAtEdge: (state, random, snippets) => {
    const index = pick(random, groupEdges(state.doc));
    return state.tr.insert(offsetOfIndex(state.doc, index), pick(random, snippets));
  },
  lineEndAtEdge: (state, random) => {
    const index = pick(random, groupEdges(state.doc));
    const before = index > 0 ? state.doc.child(index - 1) : null;
    return before?.isTextblock ? state.tr.insertText('\n', offsetOfIndex(state.doc, index) - 1) : null;
  },
  deletingAtEdge: (state, random) => {
    if (state.doc.childCount < 2) return null;
    const index = Math.min(pick(random, groupEdges(state.doc)) - (random() < 0.5 ? 1 : 0), state.doc.childCount - 1);
    const at = offsetOfIndex(state.doc, Math.max(0, index));
    return state.tr.delete(at, at + state.doc.child(Math.max(0, index)).nodeSize);
  },
  toHeading: (state, random) =>
    inTextBlock(state, random, (place) => run(state, startOf(place), setBlockType(state.schema.nodes.heading, { level: 1 + Math.floor(random() * 6) }))),
  toParagraph: (state, random) => inTextBlock(state, random, (place) => run(state, startOf(place), setBlockType(state.schema.nodes.paragraph))),
  toList: (state, random) => {
    const { bulletList, orderedList, taskList, blockquote } = state.schema.nodes;
    const wrap = pick(random, [wrapInList(bulletList), wrapInList(orderedList), wrapInList(taskList), wrapIn(blockquote)]);
    return inTextBlock(state, random, (place) => run(state, inside(place, random), wrap));
  },
  outOfList: (state, random) =>
    inTextBlock(state, random, (place) =>
      place.container.endsWith('Item') ? run(state, startOf(place), liftListItem(state.schema.nodes[place.container])) : null,
    ),
  marking: (state, random) =>
    inTextBlock(state, random, (place) => {
      const from = random() < 0.5 ? startOf(place) : inside(place, random);
      const to = Math.min(place.pos + 1 + place.node.content.size, from + 1 + Math.floor(random() * 8));
      const mark = pick(random, ['bold', 'italic', 'strike', 'code', 'superscript']);
      const at = state.apply(state.tr.setSelection(TextSelection.create(state.doc, from, to)));
      let result: Transaction | null = null;
      toggleMark(state.schema.marks[mark])(at, (tr) => (result = tr));
      return result;
    }),
  breaking: (state, random) =>
    inTextBlock(state, random, (place) => {
      const breakNode = state.schema.nodes.hardBreak.create(null, null, random() < 0.5 ? [state.schema.marks.bold.create()] : []);
      const at = inside(place, random);
      return state.doc.resolve(at).parent.type.contentMatch.matchType(breakNode.type) ? state.tr.insert(at, breakNode) : null;
    }),
  footnoteReference: (state, random) =>
    inTextBlock(state, random, (place) => {
      const ref = state.schema.nodes.footnoteReference.create({ label: pick(random, ['1', 'n', 'note']) });
      const at = inside(place, random);
      return state.doc.resolve(at).parent.type.contentMatch.matchType(ref.type) ? state.tr.insert(at, ref) : null;
    }),
  listAttributes: (state, random) => {
    const lists: { pos: number; node: PmNode }[] = [];
    state.doc.descendants((node, pos) => {
      if (['orderedList', 'bulletList', 'taskItem'].includes(node.type.name)) lists.push({ pos, node });
    });
    if (!lists.length) return null;
    const { pos, node } = pick(random, lists);
    if (node.type.name === 'taskItem') return state.tr.setNodeMarkup(pos, undefined, { ...node.attrs, checked: !node.attrs.checked });
    if (node.type.name === 'orderedList' && random() < 0.5) return state.tr.setNodeMarkup(pos, undefined, { ...node.attrs, start: Math.floor(random() * 12) });
    return state.tr.setNodeMarkup(pos, undefined, { ...node.attrs, tight: !node.attrs.tight });
  },
};

function snippetsOf(editor: Editor): PmNode[][] {
  return SNIPPETS.map((text) => blocksOf(readDoc(editor, text)));
}

// Edits applied one after another; after each, the kept writer is compared with a fresh one and
// with one pass of the writer, and a second kept writer cuts at every place a group may start.
function editAndCompare(editor: Editor, start: PmNode, seed: number, steps: number, onePassEvery = 1): Record<string, number> {
  const random = seeded(seed);
  const snippets = snippetsOf(editor);
  const kept = createGroupWriter(storageOf(editor).serializer, { prepare: writtenForm });
  const keptFine = createGroupWriter(storageOf(editor).serializer, { prepare: writtenForm, cutBefore: everyPlace });
  let state = EditorState.create({ doc: start });
  kept.write(state.doc);
  keptFine.write(state.doc);
  const applied: Record<string, number> = {};
  const names = Object.keys(EDITS);
  for (let step = 0; step < steps; step++) {
    const name = names[step % names.length];
    const tr = EDITS[name](state, random, snippets);
    if (!tr || !tr.docChanged) continue;
    state = state.apply(tr);
    applied[name] = (applied[name] ?? 0) + 1;
    const text = kept.write(state.doc);
    const where = `after ${name}, step ${step} (seed ${seed})`;
    expect(text, where).toBe(fresh(editor, state.doc));
    expect(keptFine.write(state.doc), where).toBe(fresh(editor, state.doc, everyPlace));
    if (step % onePassEvery === 0) expect(text, where).toBe(onePass(editor, state.doc));
  }
  return applied;
}

describe('writing again only the groups that changed', () => {
  test.each([
    ['a text ending with a line end', doc(p(t('a\n')), p(t('b')), p(t('c\n\n')), h(2, t('d')))],
    ['a paragraph ending with a hard break, one of hard breaks only', doc(p(t('a'), br()), p(t('b')), p(br(), br()), p(t('c')))],
    ['empty paragraphs first and between', doc(p(), p(), p(t('a')), p(), p(t('b')))],
    ['lists on either side of a paragraph', doc(ul(true, li(p(t('a')))), p(t('b')), ul(true, li(p(t('c')))), ol(3, false, li(p(t('d')))), p(t('e')), ol(1, true, li(p(t('f')))))],
    ['a mark that opens a group', doc(p(t('y')), p(t('(a)', 'bold'), t('x')), h(1, t(' b', 'italic')), p(t('*', 'bold')))],
    ['a code block, a quote, a table, a footnote before a group', doc(code('x\n'), p(t('a')), quote(p(t('q'))), p(t('b')), table(tr(th(p(t('h')))), tr(td(p(t('1'))))), p(t('c')), fnDef('1', t('n')), p(t('d')))],
  ])('%s: every place a group may start gives the text of one pass', (_name, content) => {
    const editor = makeEditor();
    editor.commands.setContent(content, false);
    const { doc: written } = editor.state;
    expect(fresh(editor, written, everyPlace)).toBe(onePass(editor, written));
    expect(storageOf(editor).getMarkdown()).toBe(onePass(editor, written));
  });

  test('each CommonMark example is written by the kept writer as by one pass, on a first and a second write', () => {
    const editor = makeEditor();
    const differ: string[] = [];
    const { writer } = countingWriter(editor);
    for (const example of examples) {
      const doc = readDoc(editor, exampleText(example));
      const expected = onePass(editor, doc);
      if (writer.write(doc) !== expected || writer.write(doc) !== expected) differ.push(`${example.number}: ${JSON.stringify(example.markdown)}`);
    }
    expect(differ).toEqual([]);
  });

  test('all the CommonMark examples in one document, cut at every place a group may start, then edited', () => {
    const editor = makeEditor();
    const doc = examplesDoc(editor);
    expect(fresh(editor, doc, everyPlace)).toBe(onePass(editor, doc));
    expect(fresh(editor, doc)).toBe(onePass(editor, doc));
    const applied = editAndCompare(editor, doc, 7, 200, 4);
    expect(Object.keys(applied).sort()).toEqual(Object.keys(EDITS).sort());
  }, 120000);

  test.runIf(!!generator).each([1, 2, 3])('the benchmark document, then seeded edits of every kind one after another (seed %i)', (seed) => {
    const editor = makeEditor();
    const doc = benchmarkDoc(editor, 32);
    expect(fresh(editor, doc)).toBe(onePass(editor, doc));
    const applied = editAndCompare(editor, doc, seed, 150, 3);
    expect(Object.keys(applied).sort()).toEqual(Object.keys(EDITS).sort());
  }, 60000);

  test.runIf(!!generator)('a character typed in a large document writes a few groups again, not the document', () => {
    const editor = makeEditor();
    const doc = benchmarkDoc(editor, 256);
    const { writer, written } = countingWriter(editor);
    const first = writer.write(doc);
    const groups = written();
    expect(first).toBe(fresh(editor, doc));
    expect(groups).toBeGreaterThan(50);
    const random = seeded(11);
    let state = EditorState.create({ doc });
    for (let i = 0; i < 12; i++) {
      const before = written();
      const edit = random() < 0.5 ? EDITS.typing : EDITS.typingAtStart;
      state = state.apply(edit(state, random, [])!);
      expect(writer.write(state.doc)).toBe(fresh(editor, state.doc));
      // The group of the change, and the one before when the change moves where a group starts.
      expect(written() - before).toBeLessThanOrEqual(2);
    }
  }, 120000);

  test('a document written ahead in slices needs no writing for its save, and a slice never outlives an edit', () => {
    const editor = makeEditor();
    const doc = examplesDoc(editor);
    const { writer, written } = countingWriter(editor, everyPlace);
    let slices = 0;
    // Two groups a slice.
    for (let done = false; !done; slices++) {
      const until = written() + 2;
      done = writer.writeAhead(doc, () => written() < until);
    }
    expect(slices).toBeGreaterThan(10);
    const ahead = written();
    expect(writer.write(doc)).toBe(onePass(editor, doc));
    expect(written()).toBe(ahead);
    expect(writer.writeAhead(doc, () => false)).toBe(true);

    // An edit between two slices: the next slice and the save write the edited document.
    const state = EditorState.create({ doc });
    const edited = state.apply(EDITS.typing(state, seeded(3), [])!).doc;
    const partial = countingWriter(editor, everyPlace);
    partial.writer.writeAhead(doc, () => partial.written() < 40);
    partial.writer.writeAhead(edited, () => partial.written() < 80);
    expect(partial.writer.write(edited)).toBe(onePass(editor, edited));
    expect(partial.writer.write(doc)).toBe(onePass(editor, doc));
  });

  test('each group not yet written is asked about with its size: the sizes asked add up to the whole document', () => {
    const editor = makeEditor();
    const doc = examplesDoc(editor);
    const { writer } = countingWriter(editor, everyPlace);
    const sizes: number[] = [];
    expect(writer.writeAhead(doc, (size) => (sizes.push(size), true))).toBe(true);
    expect(sizes.reduce((sum, size) => sum + size, 0)).toBe(doc.content.size);
  });

  test('slices go on where the last one stopped: one whose time is spent before its first group still leaves the next one to write', () => {
    const editor = makeEditor();
    const doc = examplesDoc(editor);
    let cuts = 0;
    const { writer, written } = countingWriter(editor, () => (cuts++, true));
    // A slow machine: the first look at a document takes the whole slice, each later slice has
    // time for one group.
    expect(writer.writeAhead(doc, () => false)).toBe(false);
    const looked = cuts;
    let slices = 0;
    for (let done = false; !done && slices < 10000; slices++) {
      const until = written() + 1;
      done = writer.writeAhead(doc, () => written() < until);
    }
    expect(cuts).toBe(looked);
    expect(writer.write(doc)).toBe(onePass(editor, doc));
    expect(written()).toBe(slices);
  });

  test('typing in the editor itself keeps the other groups: the write after a key press is that of one pass', () => {
    const parts = Array.from({ length: 12 }, (_, i) => [`Part ${i}, opening ${i * 7} words.`, ...SNIPPETS.filter(Boolean)]);
    const editor = read(parts.flat().join('\n\n'));
    const storage = storageOf(editor);
    const { serializer } = storage;
    let count = 0;
    const serialize = serializer.serialize.bind(serializer);
    serializer.serialize = (doc: PmNode) => (count++, serialize(doc));
    storage.getMarkdown();
    const all = count;
    const middle = textBlocks(editor.state.doc).find((p) => p.container === 'doc' && p.pos > editor.state.doc.content.size / 2)!;
    editor.commands.setTextSelection(middle.pos + middle.node.nodeSize - 1);
    type(editor, 'z');
    count = 0;
    expect(storage.getMarkdown()).toBe(onePass(editor, editor.state.doc));
    expect(all).toBeGreaterThan(5);
    expect(count).toBeLessThanOrEqual(2);
  });
});
