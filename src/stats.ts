// The statistics panel ("Statistiques"): every figure computed from the whole document at
// each rendering.
import type { Editor } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';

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
    const link = child.marks.find((m) => m.type.name === 'link');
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

export function computeStats(doc: PmNode): DocStats {
  const stats: DocStats = {
    words: countWords(doc),
    paragraphs: 0,
    listItems: 0,
    links: 0,
    images: 0,
    codeBlocks: 0,
    tables: 0,
    headings: 0,
    headingsByLevel: [0, 0, 0, 0, 0, 0],
  };
  doc.descendants((node) => {
    switch (node.type.name) {
      case 'paragraph':
        if (node.textContent.trim()) stats.paragraphs++;
        break;
      case 'listItem':
      case 'taskItem':
        stats.listItems++;
        break;
      case 'image':
        stats.images++;
        break;
      case 'codeBlock':
        stats.codeBlocks++;
        break;
      case 'table':
        stats.tables++;
        break;
      case 'heading': {
        stats.headings++;
        const level = Number(node.attrs.level);
        if (level >= 1 && level <= 6) stats.headingsByLevel[level - 1]++;
        break;
      }
    }
    if (node.isTextblock) stats.links += linksIn(node);
    return true;
  });
  return stats;
}

type CharacterCountStorage = { characters(): number };

export interface Stats {
  render(): void;
}

export function createStats(editor: Editor, panel: HTMLElement, readingWpm: () => number | null | undefined): Stats {
  function row(label: string, value: string | number, sub = false): HTMLElement {
    const el = document.createElement('div');
    el.className = sub ? 'stat-row stat-sub' : 'stat-row';
    const name = document.createElement('span');
    name.textContent = label;
    const val = document.createElement('span');
    val.className = 'stat-val';
    val.textContent = String(value);
    el.append(name, val);
    return el;
  }
  function rule(): HTMLElement {
    const hr = document.createElement('hr');
    hr.className = 'stat-hr';
    return hr;
  }

  function render(): void {
    const stats = computeStats(editor.state.doc);
    const characters = (editor.storage.characterCount as CharacterCountStorage | undefined)?.characters() ?? 0;
    panel.replaceChildren();
    const title = document.createElement('div');
    title.className = 'panel-title';
    title.textContent = 'Statistiques';
    panel.append(
      title,
      row('Caractères', characters),
      row('Mots', stats.words),
      row('Temps de lecture', `${readingMinutes(stats.words, readingWpm())} min`),
      rule(),
      row('Paragraphes', stats.paragraphs),
      row('Éléments de liste', stats.listItems),
      row('Liens', stats.links),
      row('Images', stats.images),
      row('Blocs de code', stats.codeBlocks),
      row('Tableaux', stats.tables),
    );
    if (stats.headings > 0) {
      panel.append(rule(), row('Titres', stats.headings));
      stats.headingsByLevel.forEach((n, i) => {
        if (n > 0) panel.append(row(`H${i + 1}`, n, true));
      });
    }
  }

  return { render };
}
