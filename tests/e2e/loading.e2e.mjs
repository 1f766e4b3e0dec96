// A long file in the real window: its first screen shows while "Chargement…" stands in the status
// bar, the window keeps answering keys while the rest is read, and a save in the middle of the
// load writes the whole text with what was typed.
import fs from 'node:fs';
import path from 'node:path';
import { test, assert, sleep } from './harness.mjs';

const EDITOR = `document.querySelector('#editor .ProseMirror').editor`;
const WS = 'window.pennaro.workspace';

// Blocks that the program writes back as they were read, with fences holding heading lines.
const section = (i) => [
  `## Section ${i}`,
  `Paragraphe ${i} : ${'un texte à lire et à relire '.repeat(6)}fin.`,
  `- point ${i} a\n- point ${i} b`,
  '```sh\n# un commentaire, pas un titre\n\n# encore un\necho fin\n```',
  `| a | b |\n| --- | --- |\n| ${i} | ${i + 1} |`,
].join('\n\n');
const TEXT = `# Long document\n\n${Array.from({ length: 2200 }, (_, i) => section(i)).join('\n\n')}`;

test('a long file shows its start at once, answers keys while loading, and a save then writes it whole', async (app) => {
  const file = path.join(app.docsDir, 'long.md');
  await app.waitFor(`!!(${EDITOR})`, 15000);
  await app.evaluate(`${EDITOR}.commands.focus()`);
  await app.evaluate(`(() => {
    // What each frame shows, from the first one with the text.
    window.__states = [];
    const watch = () => {
      if (${EDITOR}.state.doc.content.size > 2) window.__states.push([document.getElementById('counter').textContent, ${EDITOR}.state.doc.childCount]);
      if (${WS}.isLoading() || !window.__states.length) requestAnimationFrame(watch);
    };
    requestAnimationFrame(watch);
    ${WS}.openPath(${JSON.stringify(file)});
  })()`);
  await app.waitFor(`${WS}.isLoading()`, 10000);
  // A key typed during the load goes in at the caret, at the start of the document.
  await app.type('X');
  await app.waitFor(`${EDITOR}.state.doc.firstChild.textContent === 'XLong document'`, 5000);
  assert.equal(await app.evaluate(`${WS}.isLoading()`), true, 'the typed key waited for the whole load');
  await app.key('s', { ctrl: true });
  await app.waitFor(`!${WS}.isLoading() && !${WS}.state.dirty`, 30000);
  assert.equal(fs.readFileSync(file, 'utf8'), `# X${TEXT.slice(2)}`);

  const states = await app.evaluate('window.__states');
  assert.equal(states[0][0], 'Chargement…');
  assert.ok(states[0][1] < 400, `first painted part: ${states[0][1]} blocks`);
  assert.ok(states.length > 3, `${states.length} frames painted during the load`);
  assert.match(await app.evaluate(`document.getElementById('counter').textContent`), /^\d+ caractères$/);
  assert.equal(await app.evaluate(`${EDITOR}.state.doc.childCount`), 1 + 2200 * 5);
  await sleep(100);
}, { files: { 'long.md': TEXT }, timeoutMs: 90000 });
