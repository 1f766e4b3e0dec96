// The hidden sample laid out after start-up: read by the editor's own reader, it holds every
// block and mark of the dialect, and laying it out leaves the page and the document as they were.
// The same sample read and written again and again while the page is idle, for the reader's
// and the writer's code.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { markdownReader, readMarkdownDocument } from '../../src/main/editor';
import { WARM_READINGS, warmReader } from '../../src/main/warm-reader';
import { WARM_UP_SAMPLE, warmTextLayout } from '../../src/main/warm-text-layout';
import type { MarkdownStorage } from '../../src/main/markdown-dialect';
import { makeEditor, read } from './editor-fixture';

afterEach(() => {
  vi.useRealTimers();
});

describe('text layout warm-up', () => {
  it('reads a sample of every block and mark through the token reader', () => {
    const doc = readMarkdownDocument(makeEditor(), WARM_UP_SAMPLE);
    expect(doc, 'read from the tokens').not.toBeNull();
    const blocks = new Set<string>();
    const marks = new Set<string>();
    doc!.forEach((block) => blocks.add(block.type.name === 'heading' ? `heading${block.attrs.level}` : block.type.name));
    doc!.descendants((node) => {
      for (const mark of node.marks) marks.add(mark.type.name);
      return true;
    });
    for (const name of ['heading1', 'heading6', 'paragraph', 'bulletList', 'orderedList', 'taskList', 'blockquote', 'codeBlock', 'table', 'horizontalRule', 'footnoteDefinition'])
      expect(blocks, name).toContain(name);
    for (const name of ['bold', 'italic', 'strike', 'code', 'link', 'superscript', 'subscript']) expect(marks, name).toContain(name);
  });

  it('lays each block out in turn and leaves the area and the document as they were', () => {
    vi.useFakeTimers();
    const editor = read('# Mon texte\n\nà garder');
    const area = editor.view.dom.parentElement!;
    const before = Array.from(area.childNodes);
    const docBefore = editor.state.doc;
    const append = vi.spyOn(area, 'append');
    warmTextLayout(editor, area);
    vi.advanceTimersByTime(60_000);
    expect(append.mock.calls.length).toBe(readMarkdownDocument(editor, WARM_UP_SAMPLE)!.childCount);
    expect(Array.from(area.childNodes)).toEqual(before);
    expect(editor.state.doc).toBe(docBefore);
  });

  it.each([
    ['before it starts', 0],
    ['between two blocks', 2],
  ])('waits while a document is being opened (%s), then lays out the rest', (_, before) => {
    vi.useFakeTimers();
    const editor = read('texte');
    const area = editor.view.dom.parentElement!;
    const append = vi.spyOn(area, 'append');
    const blocks = readMarkdownDocument(editor, WARM_UP_SAMPLE)!.childCount;
    // A document starts opening once `before` blocks are laid out, and is in after a while.
    let opening = true;
    warmTextLayout(editor, area, () => opening && append.mock.calls.length >= before);
    vi.advanceTimersByTime(10_000);
    expect(append.mock.calls.length).toBe(before);
    opening = false;
    vi.advanceTimersByTime(60_000);
    expect(append.mock.calls.length).toBe(blocks);
  });
});

describe('reader warm-up', () => {
  it('reads and writes the sample once per idle moment while no document is being opened, and leaves the document alone', () => {
    vi.useFakeTimers();
    const idle: IdleRequestCallback[] = [];
    vi.stubGlobal('requestIdleCallback', (f: IdleRequestCallback) => idle.push(f));
    const editor = read('texte');
    const docBefore = editor.state.doc;
    const parse = vi.spyOn(markdownReader(editor), 'parse');
    const storage = editor.storage.markdown as MarkdownStorage;
    const writeAhead = vi.spyOn(storage, 'writeAhead');
    const runIdle = (timeLeft: number) => idle.splice(0).forEach((f) => f({ didTimeout: false, timeRemaining: () => timeLeft }));
    let opening = true;
    warmReader(editor, () => opening);
    vi.advanceTimersByTime(5_000);
    runIdle(50);
    expect([idle.length, parse.mock.calls.length]).toEqual([0, 0]);
    opening = false;
    vi.advanceTimersByTime(100);
    // An idle moment too short for a reading passes on to the next one.
    runIdle(2);
    expect(parse.mock.calls.length).toBe(0);
    for (let i = 0; i < WARM_READINGS + 5; i++) runIdle(50);
    expect(parse.mock.calls.length).toBe(WARM_READINGS);
    expect(writeAhead.mock.calls.length).toBe(WARM_READINGS);
    expect(idle.length).toBe(0);
    expect(editor.state.doc).toBe(docBefore);
    expect(storage.getMarkdown()).toBe('texte');
    vi.unstubAllGlobals();
  });
});
