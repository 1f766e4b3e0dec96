// The page's controls in the real window: the toolbar, a menu entry and the About box through
// real clicks, the link shortcut through real keys, and the shell-integration messages.
import { test, assert } from './harness.mjs';

const EDITOR = `document.querySelector('#editor .ProseMirror').editor`;
const MARKDOWN = `${EDITOR}.storage.markdown.getMarkdown()`;

async function ready(app, markdown = '') {
  await app.waitFor(`!!(${EDITOR})`, 15000);
  await app.evaluate(`${EDITOR}.commands.setContent(${JSON.stringify(markdown)}, false)`);
  await app.waitFor(`(window.focus(), ${EDITOR}.commands.focus('end'), document.hasFocus() && ${EDITOR}.isFocused)`, 10000);
}

// Program commands answer from `replies` (a text rejects), alerts are recorded instead of shown.
// Waits are generous: the machines that run these suites are often busy.
const WAIT_MS = 10000;

const STUB_SHELL = (replies) => `(() => {
  const replies = ${JSON.stringify(replies)};
  window.__invokes = [];
  window.__alerts = [];
  window.pennaroShell.invoke = (command, args) => {
    window.__invokes.push({ command, args });
    const reply = replies[command];
    return reply && reply.error ? Promise.reject(reply.error) : Promise.resolve(reply?.value ?? null);
  };
  window.alert = (message) => { window.__alerts.push(String(message)); };
  return true;
})()`;

const shown = (selector) => `(() => {
  const el = document.querySelector(${JSON.stringify(selector)});
  return !!el && getComputedStyle(el).display !== 'none' && el.getBoundingClientRect().height > 0;
})()`;

async function chooseMenuEntry(app, menuIndex, action) {
  await app.click(`#menubar > .menu-item:nth-child(${menuIndex}) > .menu-trigger`);
  await app.waitFor(shown(`#menubar [data-action="${action}"]`), WAIT_MS);
  await app.click(`#menubar [data-action="${action}"]`);
}

test('the bold button makes the selected word bold and gives the editor back the focus', async (app) => {
  await ready(app, 'un mot ici');
  await app.evaluate(`${EDITOR}.commands.setTextSelection({ from: 4, to: 7 })`);
  await app.click('#toolbar [data-cmd="bold"]');
  await app.waitFor(`${MARKDOWN} === 'un **mot** ici'`, WAIT_MS);
  await app.waitFor(`${EDITOR}.isFocused`, WAIT_MS);
  // The keyboard goes on typing in the document, over the selection.
  await app.type('MOT');
  await app.waitFor(`${MARKDOWN} === 'un **MOT** ici'`, WAIT_MS);
});

test('Ctrl+K opens the link dialog; Enter on "Annuler" still applies the typed address', async (app) => {
  await ready(app, 'voir fin');
  await app.evaluate(`${EDITOR}.commands.setTextSelection(6)`);
  // The first key events after a fresh display can be lost before the window holds the keyboard;
  // press again (the dialog opening twice is the same dialog) until it shows.
  const open = `!document.getElementById('link-modal').hidden && document.activeElement?.id === 'link-url'`;
  for (let attempt = 0; attempt < 5 && !(await app.evaluate(open)); attempt++) {
    await app.key('k', { ctrl: true });
    await app.waitFor(open, 1000).catch(() => {});
  }
  await app.waitFor(open, WAIT_MS);
  await app.type('https://exemple.fr');
  await app.evaluate(`document.getElementById('link-cancel').focus()`);
  await app.key('Enter');
  await app.waitFor(`document.getElementById('link-modal').hidden`, WAIT_MS);
  assert.equal(await app.evaluate(MARKDOWN), 'voir <https://exemple.fr>fin');
  await app.waitFor(`${EDITOR}.isFocused`, WAIT_MS);
});

test('"Définir comme application par défaut .md" confirms, or shows the host error', async (app) => {
  await ready(app);
  await app.evaluate(STUB_SHELL({ register_md_association: { value: null } }));
  await chooseMenuEntry(app, 3, 'register-md');
  await app.waitFor(`window.__alerts.length === 1`, WAIT_MS);
  assert.deepEqual(await app.evaluate(`window.__invokes`), [{ command: 'register_md_association', args: {} }]);
  assert.deepEqual(await app.evaluate(`window.__alerts`), [
    'Association .md enregistrée (HKCU). Faites « Ouvrir avec » sur un .md pour confirmer.',
  ]);

  await app.evaluate(STUB_SHELL({ register_md_association: { error: 'Accès refusé (os error 13)' } }));
  await chooseMenuEntry(app, 3, 'register-md');
  await app.waitFor(`window.__alerts.length === 1`, WAIT_MS);
  assert.deepEqual(await app.evaluate(`window.__alerts`), ['Erreur : Accès refusé (os error 13)']);
});

test('the PATH entries show the host text as it is', async (app) => {
  await ready(app);
  const added = 'Ajouté au PATH utilisateur :\n/opt/pennaro\n\nLes nouveaux terminaux verront le changement immédiatement.';
  await app.evaluate(STUB_SHELL({ add_to_path: { value: added }, remove_from_path: { error: 'Écriture PATH : refus (os error 13)' } }));
  await chooseMenuEntry(app, 3, 'add-path');
  await chooseMenuEntry(app, 3, 'remove-path');
  await app.waitFor(`window.__alerts.length === 2`, WAIT_MS);
  assert.deepEqual(await app.evaluate(`window.__alerts`), [added, 'Erreur : Écriture PATH : refus (os error 13)']);
});

test('the "Aide" menu shows the About box', async (app) => {
  await ready(app);
  assert.equal(await app.evaluate(shown('.about')), false);
  await app.click('#menubar > .menu-item:nth-child(4) > .menu-trigger');
  await app.waitFor(shown('.about'), WAIT_MS);
  const about = await app.evaluate(`(() => {
    const box = document.querySelector('#menubar .menu-item:nth-child(4) .dropdown');
    return {
      entries: box.querySelectorAll('[data-action]').length,
      name: box.querySelector('.about b')?.textContent,
      tagline: box.querySelector('.about .about-tagline')?.textContent,
      version: !!box.querySelector('.about #app-version'),
    };
  })()`);
  assert.deepEqual(about, { entries: 0, name: 'Pennaro', tagline: 'Éditeur Markdown WYSIWYG', version: true });
});

test('a right-click in the editor shows the context menu; an entry runs its command', async (app) => {
  await ready(app, '# Titre');
  await app.evaluate(`${EDITOR}.commands.setTextSelection(3)`);
  const point = await app.evaluate(`(() => {
    const box = document.querySelector('#editor h1').getBoundingClientRect();
    return { x: Math.round(box.left + 10), y: Math.round(box.top + box.height / 2) };
  })()`);
  await app.evaluate(`document.querySelector('#editor h1').dispatchEvent(new MouseEvent('contextmenu',
    { bubbles: true, cancelable: true, button: 2, clientX: ${point.x}, clientY: ${point.y} }))`);
  await app.waitFor(shown('#context-menu'), WAIT_MS);
  assert.deepEqual(await app.evaluate(`[document.getElementById('context-menu').style.left, document.getElementById('context-menu').style.top]`),
    [`${point.x}px`, `${point.y}px`]);
  await app.click('#context-menu [data-cmd="h1"]');
  await app.waitFor(`${MARKDOWN} === 'Titre'`, WAIT_MS);
  assert.equal(await app.evaluate(`document.getElementById('context-menu').hidden`), true);
});

test('a double-click on a link to a document name shows the shell refusal', async (app) => {
  await ready(app, 'voir [la note](autre.md)');
  await app.evaluate(`(() => { window.__alerts = []; window.alert = (m) => window.__alerts.push(String(m)); return true; })()`);
  const prevented = await app.evaluate(`(() => {
    const event = new MouseEvent('dblclick', { bubbles: true, cancelable: true, button: 0 });
    document.querySelector('#editor a').dispatchEvent(event);
    return event.defaultPrevented;
  })()`);
  assert.equal(prevented, true);
  await app.waitFor(`window.__alerts.length === 1`, 5000);
  const [message] = await app.evaluate(`window.__alerts`);
  assert.match(message, /^Impossible d'ouvrir : Scoped command argument at position 0 was found, but failed regex validation /);
});

test('a click on a control that keeps its click to itself still hides the context menu', async (app) => {
  await ready(app, 'texte');
  await app.evaluate(`document.querySelector('#editor p').dispatchEvent(new MouseEvent('contextmenu',
    { bubbles: true, cancelable: true, button: 2, clientX: 40, clientY: 120 }))`);
  await app.waitFor(shown('#context-menu'), WAIT_MS);
  // A tab's close button stops its click from reaching the page.
  await app.waitFor(shown('.tab-close'), WAIT_MS);
  await app.click('.tab-close');
  await app.waitFor(`document.getElementById('context-menu').hidden`, WAIT_MS);
});
