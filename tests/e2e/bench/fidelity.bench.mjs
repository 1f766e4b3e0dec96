// Markdown fidelity in the real window: every CommonMark example is read into the editor and
// written back; the share whose meaning is kept (judged by the reader's HTML for both texts)
// and the share written the same on a second round trip. Run: node tests/e2e/bench/fidelity.bench.mjs
import { createRequire } from 'node:module';
import { JSDOM } from 'jsdom';
import { launch, stopDisplay } from '../harness.mjs';
import { INTENDED_CHANGES, exampleText, judge } from '../../unit/markdown-meaning.mjs';

const require = createRequire(import.meta.url);
const { tests: examples } = require('commonmark-spec');
const { version } = require('commonmark-spec/package.json');
const EDITOR = `document.querySelector('#editor .ProseMirror').editor`;

const percent = (n, total) => `${((100 * n) / total).toFixed(1)} %`;

async function main() {
  const app = await launch({ startTimeoutMs: 60000 });
  let runs;
  try {
    await app.waitFor(`!!(${EDITOR})`, 15000);
    const sources = examples.map(exampleText);
    runs = await app.evaluate(`(() => {
      const editor = ${EDITOR};
      const md = editor.storage.markdown.parser.md;
      const roundTrip = (text) => {
        editor.commands.setContent(text, false);
        return editor.storage.markdown.getMarkdown();
      };
      return ${JSON.stringify(sources)}.map((source) => {
        const written = roundTrip(source);
        const again = roundTrip(written);
        return { source, written, again, sourceHtml: md.render(source), writtenHtml: md.render(written) };
      });
    })()`);
  } finally {
    await app.close();
    await stopDisplay();
  }
  const { document } = new JSDOM('').window;
  const verdicts = runs.map((run, i) => judge({ ...run, number: examples[i].number, section: examples[i].section }, document));
  const total = verdicts.length;
  const kept = verdicts.filter((v) => v.kept);
  const intended = verdicts.filter((v) => !v.kept && v.number in INTENDED_CHANGES);
  const lost = verdicts.filter((v) => !v.kept && !(v.number in INTENDED_CHANGES));
  const stable = verdicts.filter((v) => v.stable);
  console.log(`CommonMark ${version} examples: ${total}`);
  console.log(`meaning kept                  ${String(kept.length).padStart(4)}  ${percent(kept.length, total)}`);
  console.log(`changed on purpose            ${String(intended.length).padStart(4)}  ${percent(intended.length, total)}`);
  console.log(`meaning lost                  ${String(lost.length).padStart(4)}  ${percent(lost.length, total)}${lost.length ? '  (' + lost.map((v) => v.number).join(' ') + ')' : ''}`);
  const unstable = verdicts.filter((v) => !v.stable).map((v) => v.number);
  console.log(`stable on a second round trip ${String(stable.length).padStart(4)}  ${percent(stable.length, total)}${unstable.length ? '  (not: ' + unstable.join(' ') + ')' : ''}`);
}

await main();
