// The editor in the real window: typing rules, and a document read and written by the page.
import { test, assert } from './harness.mjs';

// Tiptap hangs the editor on its element.
const EDITOR = `document.querySelector('#editor .ProseMirror').editor`;

async function ready(app) {
  await app.waitFor(`!!(${EDITOR})`, 15000);
  // The window may take the keyboard focus a little after the page's load event.
  await app.waitFor(`(window.focus(), ${EDITOR}.commands.focus('end'), document.hasFocus() && ${EDITOR}.isFocused)`, 10000);
}

test('typing "# Titre" makes a level-1 heading', async (app) => {
  await ready(app);
  await app.type('#');
  await app.type(' ');
  await app.type('Titre');
  await app.waitFor(`document.querySelector('#editor h1')?.textContent === 'Titre'`, 5000);
  assert.equal(await app.evaluate(`${EDITOR}.storage.markdown.getMarkdown()`), '# Titre');
});

test('typed pairs close themselves and Enter in a list makes a new item', async (app) => {
  await ready(app);
  const markdown = `${EDITOR}.storage.markdown.getMarkdown()`;
  await app.type('- ');
  await app.waitFor(`!!document.querySelector('#editor ul > li')`, 3000);
  await app.type('a');
  await app.type('(');
  await app.waitFor(`${markdown} === '- a()'`, 3000);
  await app.type('b');
  await app.key('End');
  await app.key('Enter');
  await app.waitFor(`document.querySelectorAll('#editor ul > li').length === 2`, 3000);
  await app.type('c');
  await app.waitFor(`${markdown} === '- a(b)\\n- c'`, 3000);
});

const DOCUMENT = [
  '# Rapport',
  '**(Brouillon**) à relire, voir **[[Plan annuel]]**.',
  'Voir [[Plan annuel]], x^2^, H~2~O et la note[^1], puis <https://exemple.fr/~moi>.',
  '[^1]: Une *note*.',
  '- [ ] à faire\n\n- [x] fait',
  '| A | B |\n| --- | --- |\n| a\\|b | `c` |',
  '````\n```\n````',
  '![logo](data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==)',
].join('\n\n');

test('a document read and written back by the page keeps its text', async (app) => {
  await ready(app);
  const written = await app.evaluate(`(() => {
    const editor = ${EDITOR};
    editor.commands.setContent(${JSON.stringify(DOCUMENT)}, false);
    return editor.storage.markdown.getMarkdown();
  })()`);
  assert.equal(written, DOCUMENT);
  const shown = await app.evaluate(`(async () => {
    const root = document.querySelector('#editor');
    const img = root.querySelector('img');
    await img.decode();
    return {
      wikilink: root.querySelector('a.wikilink[data-wikilink="true"]')?.getAttribute('href'),
      footnote: root.querySelector('span.footnote-ref')?.dataset.footnoteId,
      definition: root.querySelector('div.footnote-def')?.textContent,
      sup: root.querySelector('sup')?.textContent,
      tasks: root.querySelectorAll('ul[data-type="taskList"] > li').length,
      table: root.querySelectorAll('table.md-table tr').length,
      copy: root.querySelector('.code-block-wrapper button.copy-btn')?.textContent,
      image: img.naturalWidth,
    };
  })()`);
  assert.deepEqual(shown, {
    wikilink: 'Plan annuel.md',
    footnote: '1',
    definition: 'Une note.',
    sup: '2',
    tasks: 2,
    table: 2,
    copy: 'Copy',
    image: 1,
  });
});

test('the Copy button copies the code block and keeps the caret', async (app) => {
  await ready(app);
  await app.evaluate(`(() => {
    const editor = ${EDITOR};
    editor.commands.setContent('avant\\n\\n\`\`\`js\\nconst a = 1;\\n\`\`\`', false);
    editor.commands.focus(3);
  })()`);
  await app.click('.code-block-wrapper .copy-btn');
  await app.waitFor(`document.querySelector('.copy-btn').textContent === 'Copié ✓'`, 3000);
  assert.equal(await app.evaluate(`document.querySelector('.copy-btn').classList.contains('copied')`), true);
  assert.equal(await app.evaluate(`${EDITOR}.state.selection.from`), 3);
  assert.equal(await app.evaluate(`navigator.clipboard.readText()`), 'const a = 1;');
  await app.waitFor(`document.querySelector('.copy-btn').textContent === 'Copy'`, 3000);
});

test('Ctrl+1 makes a heading, Ctrl+; inserts the date, "[[x]]" makes a wikilink', async (app) => {
  await ready(app);
  await app.type('Titre');
  await app.key('1', { ctrl: true });
  await app.waitFor(`!!document.querySelector('#editor h1')`, 3000);
  await app.key('Enter');
  await app.key(';', { ctrl: true });
  const today = await app.evaluate(`(() => { const d = new Date(); const p = (n) => String(n).padStart(2, '0');
    return d.getFullYear() + '-' + p(d.getMonth() + 1) + '-' + p(d.getDate()); })()`);
  await app.evaluate(`${EDITOR}.extensionManager.extensions.find((e) => e.name === 'autoClosePairs').options.enabled = false`);
  for (const ch of ' [[Plan]]') await app.type(ch);
  await app.waitFor(`!!document.querySelector('#editor a.wikilink')`, 3000);
  assert.equal(await app.evaluate(`${EDITOR}.storage.markdown.getMarkdown()`), `# Titre\n\n${today} [[Plan]]`);
});
