// The statistics panel ("Statistiques"): the figures of the whole document at each rendering,
// summed from figures kept per top-level block.
import { Extension, type Editor } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import { Plugin, type Transaction } from '@tiptap/pm/state';
import { changedBlocks } from './util/changed-blocks';

export interface DocStats {
  words: number;
  paragraphs: number;
  listItems: number;
  links: number;
  images: number;
  codeBlocks: number;
  tables: number;
  headings: number;
  headingsByLevel: number[]; // index 0 is level 1
}

const DEFAULT_WPM = 200;

// Words are split at single blanks only: tabs, newlines and no-break spaces join words.
export function countWords(doc: PmNode): number {
  return doc.textBetween(0, doc.content.size, ' ', ' ').split(' ').filter(Boolean).length;
}

export function readingMinutes(words: number, wpm: number | null | undefined): number {
  if (words <= 0) return 0;
  const speed = wpm && wpm > 0 ? wpm : DEFAULT_WPM;
  return Math.max(1, Math.ceil(words / speed));
}

// In one text block, a run of consecutive children with the same link target counts once.
function linksIn(block: PmNode): number {
  let count = 0;
  let previous: string | null = null;
  block.forEach((child) => {
    // A link without text is a node holding its target.
    const link = child.type.name === 'emptyLink' ? child : child.marks.find((m) => m.type.name === 'link');
    if (!link) {
      previous = null;
      return;
    }
    const href = String(link.attrs.href ?? '');
    if (href !== previous) count++;
    previous = href;
  });
  return count;
}

// The figures of one top-level block. Blocks are kept by the editor as long as they do not
// change, so a document's figures are the sum of cached per-block figures: an edit costs the
// blocks it touched, not the whole document.
interface BlockFigures extends DocStats {
  characters: number;
}

const EMPTY_LEVELS = [0, 0, 0, 0, 0, 0];
const figuresCache = new WeakMap<PmNode, BlockFigures>();

// Whether the text of an inline node's content, as the editor gives it, has more than blanks:
// read child by child, without putting it together.
function hasText(node: PmNode): boolean {
  for (let i = 0; i < node.childCount; i++) {
    const child = node.child(i);
    if (child.isText ? NOT_BLANK.test(child.text!) : child.isLeaf ? NOT_BLANK.test(child.type.spec.leafText?.(child) ?? '') : hasText(child)) return true;
  }
  return false;
}
// What trimming keeps.
const NOT_BLANK = /\S/;

function countNode(node: PmNode, figures: BlockFigures): void {
  switch (node.type.name) {
    case 'paragraph':
      if (hasText(node)) figures.paragraphs++;
      break;
    case 'listItem':
    case 'taskItem':
      figures.listItems++;
      break;
    case 'image':
    case 'inlineImage':
      figures.images++;
      break;
    case 'codeBlock':
      figures.codeBlocks++;
      break;
    case 'table':
      figures.tables++;
      break;
    case 'heading': {
      figures.headings++;
      const level = Number(node.attrs.level);
      if (level >= 1 && level <= 6) figures.headingsByLevel[level - 1]++;
      break;
    }
  }
  if (node.isTextblock) figures.links += linksIn(node);
}

// Blanks separate blocks and stand for leaves, so neither characters nor words cross a block.
const zeroFigures = (): BlockFigures => ({
  characters: 0,
  words: 0,
  paragraphs: 0,
  listItems: 0,
  links: 0,
  images: 0,
  codeBlocks: 0,
  tables: 0,
  headings: 0,
  headingsByLevel: [...EMPTY_LEVELS],
});

// The characters and words of the inline content of `node` (a text block, or an inline node
// with content of its own) into `figures`, a word going on from before when `inWord`; whether a
// word goes on after it. A blank for each leaf; the words are split at single blanks only.
function addInline(node: PmNode, figures: BlockFigures, inWord: boolean): boolean {
  for (let c = 0; c < node.childCount; c++) {
    const child = node.child(c);
    if (child.isText) {
      const text = child.text!;
      figures.characters += text.length;
      for (let i = 0; i < text.length; i++) {
        if (text.charCodeAt(i) === 0x20) inWord = false;
        else if (!inWord) {
          figures.words++;
          inWord = true;
        }
      }
      continue;
    }
    countNode(child, figures);
    if (child.isLeaf) {
      figures.characters++;
      inWord = false;
    } else {
      inWord = addInline(child, figures, inWord);
    }
  }
  return inWord;
}

// A block's characters and words in one walk over its nodes, as its text would give them: the
// editor's text size (a blank for each leaf, nothing between blocks), and the words of its text
// with a blank between blocks and for each leaf, split at single blanks only. Each text block's
// content is gone through child by child.
function blockFigures(block: PmNode): BlockFigures {
  const cached = figuresCache.get(block);
  if (cached) return cached;
  const figures = zeroFigures();
  countNode(block, figures);
  if (block.isLeaf) {
    figures.characters = 1;
  } else if (block.isTextblock) {
    addInline(block, figures, false);
  } else {
    block.descendants((node) => {
      countNode(node, figures);
      if (node.isTextblock) {
        addInline(node, figures, false);
        return false;
      }
      if (node.isLeaf) figures.characters++;
      return true;
    });
  }
  figuresCache.set(block, figures);
  return figures;
}

// Adds (sign 1) or takes away (sign -1) a block's figures.
function addFigures(total: BlockFigures, f: BlockFigures, sign: 1 | -1): void {
  total.characters += sign * f.characters;
  total.words += sign * f.words;
  total.paragraphs += sign * f.paragraphs;
  total.listItems += sign * f.listItems;
  total.links += sign * f.links;
  total.images += sign * f.images;
  total.codeBlocks += sign * f.codeBlocks;
  total.tables += sign * f.tables;
  total.headings += sign * f.headings;
  for (let i = 0; i < 6; i++) total.headingsByLevel[i] += sign * f.headingsByLevel[i];
}

const copyFigures = (f: BlockFigures): BlockFigures => ({ ...f, headingsByLevel: [...f.headingsByLevel] });

// The characters alone of a block: its text and a blank for each leaf, without the walk over
// each text that words need. The status bar shows them after every change and every load, when
// the other figures are asked for by the statistics panel only.
const charactersCache = new WeakMap<PmNode, number>();

// A node's characters: a blank for a leaf, else those of its children.
function charactersIn(node: PmNode): number {
  if (node.isText) return node.text!.length;
  if (node.isLeaf) return 1;
  let characters = 0;
  for (let c = 0; c < node.childCount; c++) characters += charactersIn(node.child(c));
  return characters;
}

function blockCharacters(block: PmNode): number {
  let characters = figuresCache.get(block)?.characters ?? charactersCache.get(block);
  if (characters === undefined) charactersCache.set(block, (characters = charactersIn(block)));
  return characters;
}

// The sums per document. Each change carries the sums of the document before it over to the
// one after, through the blocks it replaced: a keystroke costs its block, not the document.
// The characters are carried on their own while no other figure was asked for.
const totalsCache = new WeakMap<PmNode, BlockFigures>();
const charactersTotals = new WeakMap<PmNode, number>();
// Past this many changed blocks (a whole document put in), the sums wait until they are asked for.
const MAX_CARRIED_BLOCKS = 2000;

function totals(doc: PmNode): BlockFigures {
  let total = totalsCache.get(doc);
  if (!total) {
    total = zeroFigures();
    doc.forEach((block) => addFigures(total!, blockFigures(block), 1));
    totalsCache.set(doc, total);
  }
  return total;
}

const knownCharacters = (doc: PmNode): number | undefined => totalsCache.get(doc)?.characters ?? charactersTotals.get(doc);

/** Carries the document's sums over a transaction, when they are known before it. */
export function carryFigures(tr: Transaction): void {
  const before = totalsCache.get(tr.before);
  const characters = knownCharacters(tr.before);
  if (characters === undefined || !tr.docChanged || totalsCache.has(tr.doc) || (!before && charactersTotals.has(tr.doc))) return;
  const changed = changedBlocks(tr.before, [tr]);
  if (!changed || changed.oldTo - changed.oldFrom + changed.newTo - changed.newFrom > MAX_CARRIED_BLOCKS) return;
  if (!before) {
    let sum = characters;
    for (let i = changed.oldFrom; i < changed.oldTo; i++) sum -= blockCharacters(tr.before.child(i));
    for (let i = changed.newFrom; i < changed.newTo; i++) sum += blockCharacters(tr.doc.child(i));
    charactersTotals.set(tr.doc, sum);
    return;
  }
  const total = copyFigures(before);
  for (let i = changed.oldFrom; i < changed.oldTo; i++) addFigures(total, blockFigures(tr.before.child(i)), -1);
  for (let i = changed.newFrom; i < changed.newTo; i++) addFigures(total, blockFigures(tr.doc.child(i)), 1);
  totalsCache.set(tr.doc, total);
}

/** Keeps the figures of the editor's document up to date with each transaction. */
export const DocumentFigures = Extension.create({
  name: 'documentFigures',
  addProseMirrorPlugins() {
    return [
      new Plugin({
        state: {
          init: () => null,
          apply: (tr) => {
            carryFigures(tr);
            return null;
          },
        },
      }),
    ];
  },
});

export function computeStats(doc: PmNode): DocStats & { characters: number } {
  return copyFigures(totals(doc));
}

/** The editor's character count (text size, a blank for each leaf), from the per-block counts. */
export function characterCount(doc: PmNode): number {
  let characters = knownCharacters(doc);
  if (characters === undefined) {
    characters = 0;
    for (let i = 0; i < doc.childCount; i++) characters += blockCharacters(doc.child(i));
    charactersTotals.set(doc, characters);
  }
  return characters;
}

export interface Stats {
  render(): void;
}

// What the panel shows, in order: a row of a label and its value (under a title when `sub`),
// or a rule between groups.
type StatLine = { label: string; value: string; sub: boolean } | null;

function statLines(stats: DocStats & { characters: number }, minutes: number): StatLine[] {
  const row = (label: string, value: string | number, sub = false): StatLine => ({ label, value: String(value), sub });
  const lines: StatLine[] = [
    row('Caractères', stats.characters),
    row('Mots', stats.words),
    row('Temps de lecture', `${minutes} min`),
    null,
    row('Paragraphes', stats.paragraphs),
    row('Éléments de liste', stats.listItems),
    row('Liens', stats.links),
    row('Images', stats.images),
    row('Blocs de code', stats.codeBlocks),
    row('Tableaux', stats.tables),
  ];
  if (stats.headings > 0) {
    lines.push(null, row('Titres', stats.headings));
    stats.headingsByLevel.forEach((n, i) => {
      if (n > 0) lines.push(row(`H${i + 1}`, n, true));
    });
  }
  return lines;
}

// The lines' labels and rules: while they stay, only the values shown change.
const layoutOf = (lines: StatLine[]): string => lines.map((line) => (line ? `${line.sub ? '  ' : ''}${line.label}` : '—')).join('\n');

export function createStats(editor: Editor, panel: HTMLElement, readingWpm: () => number | null | undefined): Stats {
  function rowElement(line: NonNullable<StatLine>): { el: HTMLElement; value: HTMLElement } {
    const el = document.createElement('div');
    el.className = line.sub ? 'stat-row stat-sub' : 'stat-row';
    const name = document.createElement('span');
    name.textContent = line.label;
    const value = document.createElement('span');
    value.className = 'stat-val';
    value.textContent = line.value;
    el.append(name, value);
    return { el, value };
  }
  function rule(): HTMLElement {
    const hr = document.createElement('hr');
    hr.className = 'stat-hr';
    return hr;
  }

  let shownLayout = '';
  // The value elements of the rows shown, and the values they hold.
  let values: { el: HTMLElement; text: string }[] = [];

  // A moved caret or a changed mark changes no figure; a key typed changes a few values, which
  // are written in place: the panel is built again only when its rows come or go.
  function render(): void {
    const stats = computeStats(editor.state.doc);
    const lines = statLines(stats, readingMinutes(stats.words, readingWpm()));
    const layout = layoutOf(lines);
    if (layout === shownLayout && panel.firstChild) {
      lines.filter((line) => line !== null).forEach((line, i) => {
        if (values[i].text === line.value) return;
        values[i].el.textContent = line.value;
        values[i].text = line.value;
      });
      return;
    }
    shownLayout = layout;
    values = [];
    const title = document.createElement('div');
    title.className = 'panel-title';
    title.textContent = 'Statistiques';
    panel.replaceChildren(
      title,
      ...lines.map((line) => {
        if (!line) return rule();
        const { el, value } = rowElement(line);
        values.push({ el: value, text: line.value });
        return el;
      }),
    );
  }

  return { render };
}
