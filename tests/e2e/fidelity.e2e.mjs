// A document with images in headings and items, links without text and ordered items opening
// with "[ ] ", opened in the real window, edited in another block and saved: the file comes back
// as it was, apart from the edit.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { test, assert } from './harness.mjs';
import { EDITOR, ready } from './workspace-helpers.mjs';

const WS = 'window.pennaro.workspace';

// A square PNG of one colour, so that the screenshot shows where each image went.
function png(size, [r, g, b]) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc(body));
    return Buffer.concat([length, body, sum]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const row = Buffer.concat([Buffer.from([0]), Buffer.from(Array.from({ length: size }, () => [r, g, b]).flat())]);
  const pixels = zlib.deflateSync(Buffer.concat(Array.from({ length: size }, () => row)));
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  return Buffer.concat([signature, chunk('IHDR', header), chunk('IDAT', pixels), chunk('IEND', Buffer.alloc(0))]);
}

// Images given as data addresses, which the window shows whatever the document's folder.
const dataPng = (size, colour) => `data:image/png;base64,${png(size, colour).toString('base64')}`;
const LOGO = dataPng(24, [200, 40, 40]);
const BADGE = dataPng(16, [40, 140, 40]);

const ORIGINAL = [
  `# Rapport ![logo](${LOGO}) annuel`,
  `- [![badge](${BADGE})](https://exemple.fr/ci) construit\n- [](notes.md)\n  - une sous-liste\n- fin`,
  '1. [ ] pas une case\n2. [x] toujours du texte',
  '- [ ] une vraie case',
  '> Une citation\n>\n> **suite** en gras\\\n> *puis* une ligne\n>\n> | A |\n> | --- |\n> | b |',
  'Un paragraphe à compléter',
  '[^1]: voir ![pied](pied.png) ici',
].join('\n\n');

test('a document with images in headings and items, empty links and "[ ] " in ordered items is saved as it was', async (app) => {
  await ready(app);
  const file = path.join(app.docsDir, 'Rapport.md');
  await app.waitFor(`${WS}.state.currentPath === ${JSON.stringify(file)}`, 10000);
  const shown = await app.evaluate(`(async () => {
    const root = document.querySelector('#editor .ProseMirror');
    await Promise.all([...root.querySelectorAll('img[src^="data:"]')].map((img) => img.decode()));
    const items = root.querySelectorAll(':scope > ul:first-of-type > li');
    return {
      headingImages: [...root.querySelectorAll('h1 img')].map((img) => [img.getAttribute('src'), img.naturalWidth]),
      heading: root.querySelector('h1').textContent,
      firstItemImage: items[0]?.querySelector('img')?.naturalWidth ?? null,
      emptyLink: items[1]?.querySelector('a[data-empty-link]')?.getAttribute('href') ?? null,
      nested: items[1]?.querySelector('ul li')?.textContent ?? null,
      items: items.length,
      ordered: [...root.querySelectorAll('ol > li')].map((li) => li.textContent),
      tasks: root.querySelectorAll('ul[data-type="taskList"] > li').length,
      footnoteImage: root.querySelector('.footnote-def img')?.getAttribute('src') ?? null,
      quote: [...root.querySelectorAll('blockquote > *')].map((block) => (block.matches('p') ? block.innerHTML : block.textContent)),
    };
  })()`);
  assert.deepEqual(shown, {
    headingImages: [[LOGO, 24]],
    heading: 'Rapport  annuel',
    firstItemImage: 16,
    emptyLink: 'notes.md',
    nested: 'une sous-liste',
    items: 3,
    ordered: ['[ ] pas une case', '[x] toujours du texte'],
    tasks: 1,
    footnoteImage: 'pied.png',
    quote: ['Une citation', '<strong>suite</strong> en gras<br><em>puis</em> une ligne', 'Ab'],
  });

  // The edit goes in through the keyboard, at the end of the paragraph.
  await app.evaluate(`(() => {
    const editor = ${EDITOR};
    let end = null;
    editor.state.doc.descendants((node, pos) => {
      if (node.type.name === 'paragraph' && node.textContent === 'Un paragraphe à compléter') end = pos + node.nodeSize - 1;
    });
    window.focus();
    editor.commands.focus(end);
  })()`);
  await app.waitFor(`${EDITOR}.isFocused`, 5000);
  await app.type(', puis relire.');
  await app.waitFor(`document.getElementById('path').textContent === '● Rapport.md'`, 3000);
  await app.screenshot('fidelity-before-save.png');
  await app.evaluate(`${WS}.saveFile()`);
  const saved = fs.readFileSync(file, 'utf8');
  assert.equal(saved, ORIGINAL.replace('Un paragraphe à compléter', 'Un paragraphe à compléter, puis relire.'));
}, {
  files: {
    'Rapport.md': ORIGINAL,
    'pied.png': png(12, [40, 40, 200]),
  },
  args: ['Rapport.md'],
});

// A long document of every kind of block, each section opening differently.
const LONG = Array.from({ length: 800 }, (_, s) => [
  `## Partie ${s}`,
  `Le paragraphe ${s} parle de *choses* et de **${s * 3} autres**, avec [[Note ${s}]] et un renvoi [^${s}].`,
  `- point ${s} a\n- point ${s} **b**`,
  `${s + 1}. compté\n${s + 2}. encore`,
  `> cité ${s}\n> suite`,
  `| A | B |\n| --- | --- |\n| ${s} | x |`,
  `[^${s}]: la note ${s}`,
  '```\ncode ' + s + '\n```',
].join('\n\n')).join('\n\n');

// The editor's document written by a writer that has kept nothing: a copy of it, with blocks of
// its own, shown to the writer for the call.
const FRESH_WRITE = `(() => {
  const editor = ${EDITOR};
  const view = editor.view;
  const live = view.state;
  const doc = live.schema.nodeFromJSON(live.doc.toJSON());
  view.state = live.constructor.create({ doc, schema: live.schema });
  try {
    return editor.storage.markdown.getMarkdown();
  } finally {
    view.state = live;
  }
})()`;

// Puts the caret in the text block of that kind nearest the given share of the document.
const caretAt = (kind, share, atStart) => `(() => {
  const editor = ${EDITOR};
  const doc = editor.state.doc;
  const target = doc.content.size * ${share};
  let best = null;
  doc.descendants((node, pos, parent) => {
    if (!node.isTextblock) return true;
    const $pos = doc.resolve(pos);
    const kinds = [node.type.name, parent.type.name, ...Array.from({ length: $pos.depth }, (_, d) => $pos.node(d + 1).type.name)];
    if (kinds.includes(${JSON.stringify(kind)}) && node.content.size > 0 && (best === null || Math.abs(pos - target) < Math.abs(best - target))) best = pos;
    return false;
  });
  const node = doc.nodeAt(best);
  window.focus();
  editor.chain().focus().setTextSelection(${atStart} ? best + 1 : best + node.nodeSize - 1).scrollIntoView().run();
  return true;
})()`;

test('a long document edited in every kind of block is autosaved as a writer that kept nothing writes it', async (app) => {
  const file = path.join(app.docsDir, 'Long.md');
  await app.waitFor(`${WS}.state.currentPath === ${JSON.stringify(file)} && !${WS}.isLoading()`, 20000);
  assert.ok(await app.evaluate(`${EDITOR}.state.doc.childCount > 6000`));
  const edits = [
    ['paragraph', 0.5, false, () => app.type(' ajouté')],
    ['listItem', 0.2, false, () => app.key('Enter')],
    ['heading', 0.8, false, () => app.type('!')],
    ['tableCell', 0.35, false, () => app.type(' | y')],
    ['blockquote', 0.65, true, () => app.key('Backspace')],
    ['footnoteDefinition', 0.1, false, () => app.type(' *et plus*')],
    ['paragraph', 0.95, true, () => app.key('Backspace')],
    ['paragraph', 0.05, false, () => app.key('Enter').then(() => app.type('Un nouveau paragraphe'))],
    ['codeBlock', 0.45, false, () => app.key('Enter').then(() => app.type('ligne'))],
    ['orderedList', 0.7, true, () => app.key('1', { ctrl: true })],
  ];
  for (const [i, [kind, share, atStart, edit]] of edits.entries()) {
    await app.evaluate(caretAt(kind, share, atStart));
    await app.waitFor(`${EDITOR}.isFocused`, 5000);
    const before = await app.evaluate(`${EDITOR}.state.doc.content.size`);
    await edit();
    await app.waitFor(`${EDITOR}.state.doc.content.size !== ${before} || ${WS}.state.dirty`, 3000);
    // Every other edit, the autosave is let through and its file checked.
    if (i % 2 === 0) continue;
    await app.waitFor(`!${WS}.state.dirty`, 10000);
    assert.equal(fs.readFileSync(file, 'utf8'), await app.evaluate(FRESH_WRITE), `saved after edit ${i} in a ${kind}`);
  }
  assert.notEqual(fs.readFileSync(file, 'utf8'), LONG);
}, { files: { 'Long.md': LONG }, args: ['Long.md'], config: { autosave_interval_s: 1 } });
