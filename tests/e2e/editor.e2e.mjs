// The editor in the real window: typing rules, and a document read and written by the page.
import { test, assert } from './harness.mjs';

// Tiptap hangs the editor on its element.
const EDITOR = `document.querySelector('#editor .ProseMirror').editor`;

async function ready(app) {
  await app.waitFor(`!!(${EDITOR})`, 15000);
  await app.evaluate(`${EDITOR}.commands.focus('end')`);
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
  await app.type('- ');
  await app.type('a');
  await app.type('(');
  await app.type('b');
  await app.key('End');
  await app.key('Enter');
  await app.type('c');
  assert.equal(await app.evaluate(`${EDITOR}.storage.markdown.getMarkdown()`), '- a(b)\n- c');
});

const DOCUMENT = [
  '# Rapport',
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
