// A large document in the real window: only the blocks near the view are drawn, yet every place
// the user scrolls or jumps to shows its text, the outline and the keys reach the far blocks,
// print shows everything, and the text written back is the text read plus what was typed.
import fs from 'node:fs';
import path from 'node:path';
import { test, assert, sleep } from './harness.mjs';

const EDITOR = `document.querySelector('#editor .ProseMirror').editor`;
const WS = 'window.pennaro.workspace';
const VIEWS = 'window.pennaroViews';

const sections = Array.from({ length: 120 }, (_, s) => [
  `## Section ${s}`,
  ...Array.from({ length: 3 }, (_, p) => `Paragraphe ${s}.${p} : ${'du texte à lire '.repeat(1 + ((s + p) % 9))}fin.`),
  `- point ${s} a\n- point ${s} b`,
].join('\n\n'));
const TEXT = `# Long document\n\n${sections.join('\n\n')}\n\nDernier paragraphe.`;

// The drawn elements that hold text: the drawn blocks, and of a list drawn by its items (whose
// element spans the room of the undrawn ones too) the drawn items.
const DRAWN_TEXT = '#editor .ProseMirror > .drawn:not(.drawn-part), #editor .ProseMirror > .drawn-part > .drawn';

// Whether a drawn block of the document crosses the middle of the editor area (no empty padding
// there); a band of 60 px spans the gap between two blocks.
const textAtMiddle = `(() => {
  const area = document.getElementById('editor').getBoundingClientRect();
  const middle = area.top + area.height / 2;
  return Array.from(document.querySelectorAll(${JSON.stringify(DRAWN_TEXT)})).some((el) => {
    const box = el.getBoundingClientRect();
    return box.height > 0 && box.top < middle + 30 && box.bottom > middle - 30;
  });
})()`;

const inView = (selector) => `(() => {
  const el = document.querySelector(${JSON.stringify(selector)});
  const area = document.getElementById('editor').getBoundingClientRect();
  const box = el && el.getBoundingClientRect();
  return !!box && box.height > 0 && box.bottom > area.top && box.top < area.bottom;
})()`;

// A script for the page: it scrolls the editor area a step each frame (`step(frames)` gives the
// phase and the distance, or null to stop), then jumps to each place of `jumps` (`jumpTo(place)`
// gives the scroll position), and resolves with the frames painted without drawn text at the top,
// the middle and the bottom of the view, by phase, and for each jump the frames it took to show
// text (10 at most). `setup` declares what the functions use besides `area`.
const scrollWalk = ({ setup = '', start, phases, step, jumps, jumpTo }) => `new Promise((resolve) => {
  const area = document.getElementById('editor');
  ${setup}
  const covered = () => {
    const box = area.getBoundingClientRect();
    const parts = Array.from(document.querySelectorAll(${JSON.stringify(DRAWN_TEXT)}), (el) => el.getBoundingClientRect());
    return [box.top + 30, box.top + box.height / 2, box.bottom - 30].every((y) => parts.some((b) => b.height > 0 && b.top < y + 30 && b.bottom > y - 30));
  };
  const result = { ...Object.fromEntries(${JSON.stringify(phases)}.map((phase) => [phase, 0])), jumps: [] };
  const places = ${JSON.stringify(jumps)};
  const step = ${step};
  const jumpTo = ${jumpTo};
  let phase = 'rest';
  let frames = 0;
  let waited = 0;
  const jump = () => {
    phase = 'jump';
    waited = 0;
    area.scrollTop = jumpTo(places.shift());
  };
  // After the drawing's own handling of each scroll, before the frame is painted.
  area.addEventListener('scroll', () => requestAnimationFrame(check));
  function check() {
    if (phase === 'jump') {
      waited++;
      if (!covered() && waited < 10) return;
      result.jumps.push(waited);
      phase = 'rest';
      if (places.length) setTimeout(jump, 100);
      else resolve(result);
    } else if (phase !== 'rest' && !covered()) result[phase]++;
  }
  const tick = () => {
    const next = step(++frames);
    if (!next) return jump();
    phase = next.phase;
    area.scrollTop += next.by;
    requestAnimationFrame(tick);
  };
  area.scrollTop = ${start};
  setTimeout(() => requestAnimationFrame(tick), 300);
})`;

const drawnCount = `document.querySelectorAll('#editor .ProseMirror > .drawn').length`;
const blockCount = `document.querySelector('#editor .ProseMirror').children.length`;

test('a large document draws near the view, jumps, prints whole and saves what it read', async (app) => {
  const file = path.join(app.docsDir, 'long.md');
  await app.waitFor(`!!(${EDITOR}) && !!${VIEWS}`, 15000);
  await app.evaluate(`${WS}.openPath(${JSON.stringify(file)})`);
  await app.waitFor(`!${WS}.isLoading() && ${EDITOR}.state.doc.childCount > 400`, 20000);
  assert.equal(await app.evaluate(`document.getElementById('editor').classList.contains('large-doc')`), true);
  const blocks = await app.evaluate(blockCount);
  const drawn = await app.evaluate(drawnCount);
  assert.ok(drawn > 0 && drawn < blocks / 2, `${drawn} of ${blocks} blocks drawn`);

  // A jump with the scroll bar to the middle, then to near the end: text shows there.
  for (const share of [0.5, 0.9, 0.2]) {
    await app.evaluate(`(() => { const a = document.getElementById('editor'); a.scrollTop = a.scrollHeight * ${share}; })()`);
    await app.waitFor(textAtMiddle, 3000);
  }

  // Scrolling a step each frame, slowly and fast, then jumps: in the frames painted, the top, the
  // middle and the bottom of the view show drawn text (after at most two frames for a jump).
  const uncovered = await app.evaluate(scrollWalk({
    setup: 'const end = () => area.scrollHeight - area.clientHeight - innerHeight;',
    start: 'area.scrollHeight * 0.1',
    phases: ['slow', 'fast'],
    step: `(frames) => (frames <= 60 ? { phase: 'slow', by: 80 } : frames > 100 || area.scrollTop > end() ? null : { phase: 'fast', by: 300 })`,
    jumps: [0.7, 0.15, 0.05, 0.5],
    jumpTo: '(share) => area.scrollHeight * share',
  }));
  assert.deepEqual({ ...uncovered, jumps: uncovered.jumps.filter((frames) => frames > 2) }, { slow: 0, fast: 0, jumps: [] }, JSON.stringify(uncovered));
  // Once the view rests, the drawn blocks grow past the few a frame keeps while scrolling, up to
  // margins that then stay put.
  await app.waitFor(`(() => {
    const r = ${WS}.getRenderWindow().range();
    const key = r && r.join();
    window.__rangeSeen = window.__lastRange === key ? (window.__rangeSeen || 0) + 1 : 0;
    window.__lastRange = key;
    return !!r && r[1] - r[0] > 64 && window.__rangeSeen >= 10;
  })()`, 8000);

  // The outline's last heading is scrolled to, far from the drawn blocks.
  await app.evaluate(`${EDITOR}.commands.focus('start')`);
  await app.evaluate(`document.getElementById('editor').scrollTop = 0`);
  await app.evaluate(`${VIEWS}.toggleOutline()`);
  await app.click('#outline-panel .outline-row:last-child .outline-label');
  await app.waitFor(`(() => { const hs = document.querySelectorAll('#editor .ProseMirror > h2'); const h = hs[hs.length - 1]; const area = document.getElementById('editor').getBoundingClientRect(); const box = h.getBoundingClientRect(); return box.height > 0 && box.top >= area.top - 2 && box.top < area.bottom; })()`, 5000);
  await app.waitFor(`document.querySelector('#outline-panel .outline-row.active')?.textContent.includes('Section 119')`, 5000);
  await app.evaluate(`${VIEWS}.toggleOutline()`);

  // Ctrl+End reaches the document's end from its start, and what is typed there is saved.
  await app.evaluate(`(${EDITOR}.commands.focus('start'), document.getElementById('editor').scrollTop = 0)`);
  await sleep(200);
  await app.key('End', { ctrl: true });
  await app.waitFor(inView('#editor .ProseMirror > p:last-child'), 3000);
  await app.type(' Ajout final.');
  await app.evaluate(`${WS}.saveFile()`);
  assert.equal(fs.readFileSync(file, 'utf8'), `${TEXT} Ajout final.`);

  // Replace-all from the search bar's button, the editor losing the focus to it, then its undo.
  await app.evaluate(`(() => { window.pennaroViews.openSearch(); const input = document.getElementById('search-input'); input.value = 'texte'; input.dispatchEvent(new Event('input')); document.getElementById('replace-input').value = 'mot'; })()`);
  await app.waitFor(`/^1 \\/ \\d+$/.test(document.getElementById('search-count').textContent)`, 5000);
  await app.click('#search-replace-all');
  await app.waitFor(`document.getElementById('search-count').textContent === '0 / 0'`, 10000);
  await app.evaluate(`${EDITOR}.commands.undo()`);
  assert.equal(await app.evaluate(`${EDITOR}.storage.markdown.getMarkdown()`), `${TEXT} Ajout final.`);
  await app.evaluate(`document.getElementById('search-close').click()`);

  // Print lays out every block, without the padding that stands for the others on screen.
  await app.client.Emulation.setEmulatedMedia({ media: 'print' });
  await app.evaluate(`window.dispatchEvent(new Event('beforeprint'))`);
  const printed = await app.evaluate(`(() => {
    const content = document.querySelector('#editor .ProseMirror');
    const shown = Array.from(content.children).filter((el) => el.getClientRects().length > 0).length;
    return { shown, padding: getComputedStyle(content).paddingTop };
  })()`);
  assert.deepEqual(printed, { shown: blocks, padding: '0px' });
  await app.evaluate(`window.dispatchEvent(new Event('afterprint'))`);
  await app.client.Emulation.setEmulatedMedia({ media: '' });
}, { files: { 'long.md': TEXT }, timeoutMs: 90000 });

// A changelog of a few long lists: a list is drawn by its items near the view, yet typing in it,
// scrolling through it and jumping into it show its text, and the text written back is the
// text read plus what was typed.
const ITEMS = 900;
const item = (i) => `- \`${(i * 7919).toString(16)}\` - **module ${i % 13}**: corrige le point ${i} ${'et encore '.repeat(i % 5)}(Auteur) #${i}`;
const listItems = Array.from({ length: ITEMS }, (_, i) => item(i));
const numbered = Array.from({ length: 300 }, (_, i) => `${String(i + 1).padStart(3)}. étape ${i}${' à suivre'.repeat(1 + (i % 4))}`);
const changelog = (items) => [
  '# Journal',
  ...Array.from({ length: 420 }, (_, i) => `Paragraphe ${i}.`),
  items.join('\n'),
  ...Array.from({ length: 20 }, (_, i) => `Suite ${i}.`),
  numbered.join('\n'),
  'Fin.',
].join('\n\n');
const CHANGELOG = changelog(listItems);

test('a long list draws its items near the view, takes typing, scrolls and saves what it read', async (app) => {
  const file = path.join(app.docsDir, 'changelog.md');
  await app.waitFor(`!!(${EDITOR}) && !!${VIEWS}`, 15000);
  await app.evaluate(`${WS}.openPath(${JSON.stringify(file)})`);
  await app.waitFor(`!${WS}.isLoading() && ${EDITOR}.state.doc.childCount > 400`, 20000);
  const LIST = `document.querySelector('#editor .ProseMirror').children[421]`;

  // The caret in the middle of the list: its item is drawn, with a few around it only.
  await app.evaluate(`(() => { const editor = ${EDITOR}; const list = editor.state.doc.child(421); let pos = 0;
    for (let i = 0; i < 421; i++) pos += editor.state.doc.child(i).nodeSize;
    pos += 1; for (let i = 0; i < 450; i++) pos += list.child(i).nodeSize;
    editor.chain().focus().setTextSelection(pos + list.child(450).nodeSize - 2).scrollIntoView().run(); })()`);
  await app.waitFor(inView(`#editor .ProseMirror > :nth-child(422) > li:nth-child(451)`), 5000);
  const drawnItems = `${LIST}.querySelectorAll(':scope > li.drawn').length`;
  assert.equal(await app.evaluate(`${LIST}.classList.contains('drawn-part')`), true);
  const drawn = await app.evaluate(drawnItems);
  assert.ok(drawn > 0 && drawn < ITEMS / 3, `${drawn} of ${ITEMS} items drawn`);
  await app.type(' ajout');
  await app.waitFor(`${LIST}.children[450].textContent.endsWith('#450 ajout')`, 3000);

  // Scrolling through the list a step each frame, then jumps into it and into the ordered list:
  // in every frame painted, the top, the middle and the bottom of the view show drawn text.
  const uncovered = await app.evaluate(scrollWalk({
    setup: `const list = ${LIST}; const listTop = () => list.getBoundingClientRect().top - area.getBoundingClientRect().top + area.scrollTop;`,
    start: 'listTop() + list.offsetHeight * 0.2',
    phases: ['steps'],
    step: `(frames) => (frames > 150 ? null : { phase: 'steps', by: frames < 80 ? 90 : -250 })`,
    jumps: [0.6, 0.1, 0.35, 1],
    jumpTo: '(share) => (share === 1 ? area.scrollHeight - 2 * area.clientHeight : listTop() + list.offsetHeight * share)',
  }));
  assert.deepEqual({ ...uncovered, jumps: uncovered.jumps.filter((frames) => frames > 2) }, { steps: 0, jumps: [] }, JSON.stringify(uncovered));
  // The ordered list's drawn items carry their own numbers.
  const numbers = await app.evaluate(`Array.from(document.querySelectorAll('#editor .ProseMirror > ol.drawn-part > li.drawn'), (li) => [li.value, li.textContent.split(' ')[1]])`);
  assert.ok(numbers.length > 0 && numbers.every(([value, step]) => value === Number(step) + 1), JSON.stringify(numbers.slice(0, 5)));

  // The view at the end, the caret's item is drawn apart, where it would be; typing goes there
  // and brings it back into view.
  await app.waitFor(`${LIST}.classList.contains('drawn-apart') && ${LIST}.children[450].classList.contains('drawn')`, 3000);
  await app.type(' fin');
  await app.waitFor(inView(`#editor .ProseMirror > :nth-child(422) > li:nth-child(451)`), 3000);
  assert.ok((await app.evaluate(`${LIST}.children[450].textContent`)).endsWith('#450 ajout fin'));

  // The text typed is saved where it was typed, the rest as it was read.
  await app.evaluate(`${WS}.saveFile()`);
  const edited = listItems.map((line, i) => (i === 450 ? `${line} ajout fin` : line));
  assert.equal(fs.readFileSync(file, 'utf8'), changelog(edited));

  // The search bar brings a match in an undrawn item far from the view into view, drawn.
  await app.evaluate(`${VIEWS}.openSearch()`);
  for (const at of [880, 30]) {
    await app.evaluate(`(() => { const input = document.getElementById('search-input'); input.value = 'point ${at} ('; input.dispatchEvent(new Event('input')); })()`);
    await app.waitFor(`document.getElementById('search-count').textContent === '1 / 1'`, 5000);
    await app.click('#search-next');
    await app.waitFor(`${LIST}.children[${at}].classList.contains('drawn') && ${inView(`#editor .ProseMirror > :nth-child(422) > li:nth-child(${at + 1})`)}`, 5000);
    assert.ok((await app.evaluate(`${LIST}.children[${at}].textContent`)).includes(`point ${at} (`));
  }
  await app.evaluate(`document.getElementById('search-close').click()`);

  // Print lays out every item.
  await app.client.Emulation.setEmulatedMedia({ media: 'print' });
  await app.evaluate(`window.dispatchEvent(new Event('beforeprint'))`);
  assert.equal(await app.evaluate(`Array.from(${LIST}.children).filter((el) => el.getClientRects().length > 0 && el.textContent).length`), ITEMS);
  await app.evaluate(`window.dispatchEvent(new Event('afterprint'))`);
  await app.client.Emulation.setEmulatedMedia({ media: '' });
}, { files: { 'changelog.md': CHANGELOG }, timeoutMs: 90000 });
