// The token reader gives the document that the HTML path gives, node for node, for every
// CommonMark example, every string of the test files (the Markdown of their tables of cases),
// and real Markdown files found on this machine; read whole and in parts added one after the
// other. Texts it leaves to the HTML path are counted by reason, not held against it.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import type { Node as PmNode } from '@tiptap/pm/model';
import ts from 'typescript';
import { afterAll, describe, expect, test } from 'vitest';
import {
  appendMarkdown,
  appendMarkdownThroughHtml,
  createEditor,
  loadMarkdown,
  loadMarkdownThroughHtml,
  markdownParts,
  readMarkdownDocument,
} from '../../src/main/editor';
import { lastFallback } from '../../src/main/markdown-tokens';
import { exampleText, type Example } from './markdown-meaning.mjs';

const ROOT = path.resolve(__dirname, '../..');
const { tests: examples } = createRequire(import.meta.url)('commonmark-spec') as { tests: Example[] };

const editor = createEditor(document.body.appendChild(document.createElement('div')), { autofocus: false });
const fallbacks = new Map<string, number>();
let read = 0;
afterAll(() => {
  const tally = [...fallbacks].sort((a, b) => b[1] - a[1]).map(([why, n]) => `  ${n} × ${why}`);
  const total = [...fallbacks.values()].reduce((a, b) => a + b, 0);
  console.log(`token reader: ${read} texts read, ${total} left to the HTML path${tally.length ? ':\n' + tally.join('\n') : ''}`);
  editor.destroy();
});

type Mismatch = { text: string; html: unknown; tokens: unknown };

function viaHtml(text: string): PmNode {
  loadMarkdownThroughHtml(editor, text);
  return editor.state.doc;
}

// The first text of a group where the two readers disagree, or null; fallbacks are tallied.
function differences(texts: string[]): Mismatch[] {
  const found: Mismatch[] = [];
  for (const text of texts) {
    const want = viaHtml(text);
    const got = readMarkdownDocument(editor, text);
    read++;
    if (!got) {
      fallbacks.set(lastFallback!, (fallbacks.get(lastFallback!) ?? 0) + 1);
      continue;
    }
    // Blocks are checked as they are made: the document must pass the schema's whole check too.
    let valid = '';
    try {
      got.check();
    } catch (err) {
      valid = String(err);
    }
    if (!got.eq(want) || valid) found.push({ text, html: want.toJSON(), tokens: valid || got.toJSON() });
  }
  return found;
}

// A text read as a long document is: its first part loaded, the others added at the end.
function inParts(parts: string[], load: typeof loadMarkdown, append: typeof appendMarkdown): PmNode {
  load(editor, parts[0]);
  for (const part of parts.slice(1)) append(editor, part);
  return editor.state.doc;
}

// Every string literal of the test files (cases, expected texts, fixtures).
function testStrings(): string[] {
  const strings = new Set<string>();
  const walk = (dir: string) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const file = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(file);
      else if (/\.(ts|mjs)$/.test(entry.name) && !file.endsWith('markdown-tokens.test.ts')) {
        const source = ts.createSourceFile(file, fs.readFileSync(file, 'utf8'), ts.ScriptTarget.Latest);
        const visit = (node: ts.Node) => {
          if (ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node)) strings.add(node.text);
          node.forEachChild(visit);
        };
        visit(source);
      }
    }
  };
  walk(path.join(ROOT, 'tests'));
  return [...strings].filter((s) => s.trim() !== '');
}

// Markdown files on this machine outside the work trees, a bounded sample in a fixed order.
function machineFiles(limit = 60): string[] {
  const found: string[] = [];
  const roots = ['/usr/share/doc', '/usr/lib/node_modules', '/usr/local/lib/node_modules', path.join(ROOT, 'node_modules')];
  let visited = 0;
  const walk = (dir: string, depth: number) => {
    if (depth > 6 || visited > 20000) return;
    visited++;
    let entries: fs.Dirent[];
    try {
      entries = fs.readdirSync(dir, { withFileTypes: true }).sort((a, b) => a.name.localeCompare(b.name));
    } catch {
      return;
    }
    for (const entry of entries) {
      const file = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(file, depth + 1);
      else if (entry.isFile() && /\.md$/i.test(entry.name)) found.push(file);
    }
  };
  for (const root of roots) if (fs.existsSync(root)) walk(root, 0);
  const sized = found.filter((file) => {
    try {
      const size = fs.statSync(file).size;
      return size > 0 && size < 256 * 1024;
    } catch {
      return false;
    }
  });
  const step = Math.max(1, Math.floor(sized.length / limit));
  return sized.filter((_, i) => i % step === 0).slice(0, limit);
}

// The dialect's own rules, each read by the token reader itself.
const DIALECT: Record<string, string> = {
  'soft and lone breaks': '*a*\n*b*\nc  d\te\n`x  y`\n**b**\n[[W]]\n[^1]\nz',
  'hard breaks, inside marks too': 'a\\\nb  \n*c\\\nd*',
  'items opening with another block': '- ```\n  x\n  ```\n- > q\n- # h\n- ***\n- ![i](i.png)\n-\n  | a |\n  |---|\n  | b |',
  'tight and loose lists, nested': '- a\n  - b\n\n    c\n- d\n\n1. x\n2. y\n\n7) z\n\n- ![a](a.png)\n\n- ![b](b.png)',
  'ordered items opening with a checkbox’s text': '1. [ ] a\n2. [x] b\n3. c\n\n> 1) [X] d\n>    - [ ] e',
  'mixed task lists split into runs': '- [ ] a\n- b\n- [x] c\n  - [X] d\n  - e\n\n- [ ] f\n\n- g',
  'images lifted out of links, emphasis and paragraphs': 'x [![a](a.png "t")](u "lt") y *e ![b](b.png) f* ![c](c.png)\n![d](d.png)\n\n**![e](e.png)**',
  'images in tight items and cells': '- x [![a](a.png)](javascript:alert) y\n- ![b](b.png) z\n- [ ] t *![b](b.png)* z\n\n| ![c](c.png) t | u ![d](d.png) |\n|---|---|\n| [![e](e.png)](v) | |',
  'images opening tight items inside links and emphasis': '- [![a](a.png)](u) b\n- *![c](c.png)*\n- [ ![d](d.png)](v) e\n- **[![g](g.png)](x)**\n  - h\n- [ ](w)\n  - f',
  'images inline in headings and footnotes, links and emphasis around them': '# a ![b](c.png) d ![e](f.png)\n\n## ![g](g.png) *h ![i](i.png) j*\n\n- x\n  # [![k](k.png)](u) l\n\n# [![m](m.png)](C:/x) n ![o](data:text/html,x)\n\n[^1]: voir ![b](c.png) ici',
  'links without text': '- [](e)\n  - b\n- [](C:/x)\n  - c\n- [ ](u)\n  - d\n\na **[](e "t")** []() [x](u)[](v)\n\n# [](h) i\n\n| [](j) |\n|---|',
  'numbers and booleans as image attributes': '![12](34 "true")',
  'marks opening and closing between texts, blanks cut off a marked text at the end': 'a *b **c** d* e **f** g *h* i\n\n*x* `y `\n\n# t [u ](v)\n\n| `c ` | *d* [e ](f) |\n|---|---|\n| ~~g~~ h^i^ j~k~ | **l *m*** |',
  'table cell alignment': '| a | b | c | d |\n|:--|:-:|--:|---|\n| 1 | 2 | 3 | 4 |\n| 5 |',
  'link titles and targets': '[a](u "t") [b](<c d>) [c]() [d](javascript:x) [e][r] <http://x.y> www.z.fr\n\n[r]: /r \'T\'',
  'code blocks and their ends': '```js extra\nx\n\n```\n\n    a\n\n    b\n\n```\n\n```\n\n~~~\n  \n~~~',
  'escapes in image descriptions': '![a \\* b &amp; `c` *d*](x.png)',
  'footnotes': 'a[^n] b[^m]\n\n[^n]: une *note* \n[^m]:',
  'wikilinks': '[[Page]] **[[Gras]]** [[a|b]]',
  'HTML kept as text': '<div>\n*a*\n</div>\n\n<span>b</span> <!-- c -->',
  'marks and escapes': '~~s~~ ^u^ ~d~ ***bi*** `**c**` \\*n\\* &copy; &#35; a&nbsp;b',
};

// Constructs that the token reader leaves to the HTML path.
const LEFT: Record<string, string> = {
  'an image without a source': 'a ![b]() c',
  'an address inside a link': '[a <http://b.c> d](u)',
};

// Random mixes of block openings and inline pieces of the dialect, from a fixed seed.
const OPENINGS = ['', '', '  ', '   > ', '- > ', '- # ', '  ```\n', '1. - ', '- - ', '> - [ ] ', '- ', '\n- ', '\n', '* ', '1. ', '2) ',
  '> ', '# ', '## ', '    ', '- [ ] ', '- [x] ', '  - ', '    - ', '[^n]: ', '| ', '```\n', '---\n'];
const PIECES = ['a', 'b c', ' ', '  ', '\t', '*e*', '**s**', '_u_', '`co  de`', '~~x~~', '^p^', '~b~', '[l](u "t")', '[l2](javascript:x)',
  '[](e)', '![i](i.png "t")', '![](j.png)', '![x](k.png)', '[![b](b.png)](h "ht")', '[[W]]', '[^1]', '\\*', '&amp;', '&nbsp;',
  '<span>', 'www.a.fr', '<http://x.y>', '\\\n', '  \n', '\n', '*a ![m](m.png) b*', '**[x ![n](n.png) y](z)**', '[ ] ', '[x] ', '|', '1', 'true'];

function mixes(count: number, seed = 777): string[] {
  const next = (n: number) => {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    return seed % n;
  };
  const pick = (list: string[]) => list[next(list.length)];
  return Array.from({ length: count }, () =>
    Array.from({ length: 1 + next(6) }, () => {
      let line = pick(OPENINGS);
      for (let j = next(5); j > 0; j--) line += pick(PIECES) + (next(2) ? ' ' : '');
      return line.startsWith('| ') ? `${line} | x |\n|---|:-:|\n| ${pick(PIECES)} |` : line;
    }).join('\n'),
  );
}

const BATCH = 150;
const batches = (texts: string[]): string[][][] =>
  Array.from({ length: Math.ceil(texts.length / BATCH) }, (_, i) => [texts.slice(i * BATCH, (i + 1) * BATCH)]);

describe('the token reader gives the HTML path’s document', () => {
  test.each(Object.entries(DIALECT))('%s', (_name, text) => {
    expect(readMarkdownDocument(editor, text) !== null, 'read from the tokens').toBe(true);
    expect(differences([text])).toEqual([]);
  });

  test('blocks of one kind share their attributes, links to one target their mark', () => {
    const doc = readMarkdownDocument(editor, '## a [x](u)\n\n## b [y](u)\n\n- [ ] c\n- [ ] d\n\n```js\ne\n```\n\n```js\nf\n```')!;
    const [h1, h2, tasks, c1, c2] = Array.from({ length: 5 }, (_, i) => doc.child(i));
    expect(h1.attrs).toBe(h2.attrs);
    expect(h1.child(1).marks[0]).toBe(h2.child(1).marks[0]);
    expect(tasks.child(0).attrs).toBe(tasks.child(1).attrs);
    expect(c1.attrs).toBe(c2.attrs);
  });

  test.each(Object.entries(LEFT))('%s is left to the HTML path, which reads it', (_name, text) => {
    expect(readMarkdownDocument(editor, text) === null, 'left to the HTML path').toBe(true);
    const want = viaHtml(text);
    loadMarkdown(editor, text);
    expect(editor.state.doc.eq(want)).toBe(true);
  });

  // Thousands of texts read twice, in batches: one test that ran for tens of seconds would keep
  // the test worker from answering its runner on a busy machine.
  test.each(batches(examples.map(exampleText)))('for every CommonMark example (batch %#)', (texts) => {
    expect(differences(texts)).toEqual([]);
  });

  test.each(batches(mixes(1500)))('for random mixes of the dialect’s constructs (batch %#)', (texts) => {
    expect(differences(texts)).toEqual([]);
  });

  test.each(batches(testStrings()))('for every string of the test files (batch %#)', (texts) => {
    expect(differences(texts)).toEqual([]);
  });

  // A test per file, for the same reason as the batches.
  test.each(machineFiles())('for the Markdown file %s found on this machine, whole and in parts', (file) => {
    const text = fs.readFileSync(file, 'utf8');
    expect(differences([text])).toEqual([]);
    const parts = markdownParts(text, 2048);
    if (parts.length < 2) return;
    const want = inParts(parts, loadMarkdownThroughHtml, appendMarkdownThroughHtml);
    const got = inParts(parts, loadMarkdown, appendMarkdown);
    expect(got.eq(want), 'read in parts').toBe(true);
  });
});
