// Every CommonMark example, read into the editor and written back, keeps its meaning (judged by
// the reader's own HTML for both texts, see markdown-meaning.mjs) and is written the same on a
// second round trip. The few examples whose change the dialect intends are listed with why.
import { createRequire } from 'node:module';
import { afterAll, describe, expect, test } from 'vitest';
import { createEditor } from '../../src/main/editor';
import { INTENDED_CHANGES, exampleText, judge, type Example } from './markdown-meaning.mjs';
import { read, readerHtml, write } from './editor-fixture';

const { tests: examples } = createRequire(import.meta.url)('commonmark-spec') as { tests: Example[] };

// One editor for all the examples, as a page reads one document after the other.
const editor = createEditor(document.body.appendChild(document.createElement('div')), { autofocus: false });
afterAll(() => editor.destroy());

function verdict(example: Example) {
  const roundTrip = (text: string) => write(read(text, editor));
  const source = exampleText(example);
  const written = roundTrip(source);
  const again = roundTrip(written);
  return judge(
    { ...example, source, written, again, sourceHtml: readerHtml(source, editor), writtenHtml: readerHtml(written, editor) },
    document,
  );
}

describe('CommonMark examples', () => {
  test.each(examples.map((e) => [`${e.number} (${e.section})`, e] as const))('%s', (_name, example) => {
    const v = verdict(example);
    expect(v.again, 'written the same on a second round trip').toBe(v.written);
    if (example.number in INTENDED_CHANGES) expect(v.after, INTENDED_CHANGES[example.number]).not.toBe(v.before);
    else expect(v.after, `meaning of ${JSON.stringify(v.source)} written ${JSON.stringify(v.written)}`).toBe(v.before);
  });
});
