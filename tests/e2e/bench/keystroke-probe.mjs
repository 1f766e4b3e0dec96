// What the benches share: the benchmark documents, medians, and in the page a probe that times
// an input event to its painted frame, with the caret and the panels put in place.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { ROOT, sleep } from '../harness.mjs';

function generator() {
  // Beside the repository root; a worktree sits one level further down.
  for (const candidate of ['../shared/bench/gen-doc.py', '../../shared/bench/gen-doc.py']) {
    const file = path.resolve(ROOT, candidate);
    if (fs.existsSync(file)) return file;
  }
  throw new Error('gen-doc.py not found beside the repository');
}

export const generate = (kib) => execFileSync('python3', [generator(), String(kib)], { maxBuffer: 64 << 20 }).toString('utf8');

export const percentile = (values, p) => {
  if (!values.length) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1))];
};
export const median = (values) => percentile(values, 50);

export const EDITOR = `document.querySelector('#editor .ProseMirror').editor`;

// In the page: a probe that times from an input event (its own time stamp) to the task that
// follows the next painted frame. `arm` resets it; `__probe.times` collects the results.
export const PROBE = `(() => {
  if (window.__probe) return;
  const probe = window.__probe = { armed: false, times: [], start: 0 };
  const channel = new MessageChannel();
  channel.port1.onmessage = () => { probe.times.push(performance.now() - probe.start); };
  probe.arm = () => { probe.armed = true; };
  probe.fire = (stamp) => {
    if (!probe.armed) return;
    probe.armed = false;
    const now = performance.now();
    probe.start = stamp > now - 1000 && stamp <= now ? stamp : now;
    requestAnimationFrame(() => channel.port2.postMessage(0));
  };
  for (const type of ['keydown', 'beforeinput', 'click']) {
    window.addEventListener(type, (e) => probe.fire(e.timeStamp), true);
  }
})()`;

export async function probed(app, action, timeoutMs = 60000) {
  const before = await app.evaluate('(window.__probe.arm(), window.__probe.times.length)');
  await action();
  await app.waitFor(`window.__probe.times.length > ${before}`, timeoutMs);
  return app.evaluate(`window.__probe.times[${before}]`);
}

// Puts the caret at the end of the text block of that kind nearest the document's middle.
export async function placeCaret(app, place, editorExpr = EDITOR) {
  const ok = await app.evaluate(`(() => {
    const editor = ${editorExpr};
    const doc = editor.state.doc;
    const want = ${JSON.stringify(place)};
    const middle = doc.content.size / 2;
    let best = null;
    doc.descendants((node, pos, parent) => {
      if (!node.isTextblock) return true;
      const kind = parent.type.name === 'doc' && node.type.name === 'paragraph' ? 'paragraph'
        : parent.type.name === 'listItem' ? 'list'
        : parent.type.name === 'tableCell' ? 'table' : null;
      if (kind === want && node.content.size > 0 && (best === null || Math.abs(pos - middle) < Math.abs(best - middle))) {
        best = pos + node.nodeSize - 1;
      }
      return false;
    });
    if (best === null) return false;
    editor.chain().focus().setTextSelection(best).scrollIntoView().run();
    return true;
  })()`);
  await sleep(150);
  return ok;
}

export async function setPanels(app, shown) {
  await app.evaluate(`(() => {
    for (const [id, toggle] of [['outline-panel', 'toggleOutline'], ['stats-panel', 'toggleStats']]) {
      const panel = document.getElementById(id);
      if (panel && panel.hidden === ${shown}) window.pennaroViews[toggle]();
    }
  })()`);
  await sleep(300);
}

