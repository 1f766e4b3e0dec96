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

// Whether a drawn block of the document crosses the middle of the editor area (no empty padding
// there); a band of 60 px spans the gap between two blocks.
const textAtMiddle = `(() => {
  const area = document.getElementById('editor').getBoundingClientRect();
  const middle = area.top + area.height / 2;
  return Array.from(document.querySelectorAll('#editor .ProseMirror > .drawn')).some((el) => {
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
  const uncovered = await app.evaluate(`new Promise((resolve) => {
    const area = document.getElementById('editor');
    const covered = () => {
      const box = area.getBoundingClientRect();
      const blocks = Array.from(document.querySelectorAll('#editor .ProseMirror > .drawn'), (el) => el.getBoundingClientRect());
      return [box.top + 30, box.top + box.height / 2, box.bottom - 30].every((y) => blocks.some((b) => b.height > 0 && b.top < y + 30 && b.bottom > y - 30));
    };
    const end = () => area.scrollHeight - area.clientHeight - innerHeight;
    const result = { slow: 0, fast: 0, jumps: [] };
    let phase = 'rest';
    let frames = 0;
    let waited = 0;
    const jumps = [0.7, 0.15, 0.05, 0.5];
    const jump = () => {
      phase = 'jump';
      waited = 0;
      area.scrollTop = area.scrollHeight * jumps.shift();
    };
    // After the drawing's own handling of each scroll, before the frame is painted.
    area.addEventListener('scroll', () => requestAnimationFrame(check));
    function check() {
      if (phase === 'jump') {
        waited++;
        if (!covered() && waited < 10) return;
        result.jumps.push(waited);
        phase = 'rest';
        if (jumps.length) setTimeout(jump, 100);
        else resolve(result);
      } else if (phase !== 'rest' && !covered()) result[phase]++;
    }
    const tick = () => {
      frames++;
      if (phase === 'slow' && frames > 60) phase = 'fast';
      if (phase === 'fast' && (frames > 100 || area.scrollTop > end())) return jump();
      area.scrollTop += phase === 'slow' ? 80 : 300;
      requestAnimationFrame(tick);
    };
    area.scrollTop = area.scrollHeight * 0.1;
    setTimeout(() => {
      phase = 'slow';
      requestAnimationFrame(tick);
    }, 300);
  })`);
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
