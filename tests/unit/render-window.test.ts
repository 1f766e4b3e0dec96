// Large documents draw only the blocks near the view; small ones draw every block.
import { describe, expect, it } from 'vitest';
import { TextSelection } from '@tiptap/pm/state';
import { createOutline } from '../../src/outline';
import { DRAWN_CLASS, LARGE_DOCUMENT_BLOCKS, createRenderWindow, rankAt, renderWindowKey, unitAtPos } from '../../src/main/render-window';
import { DRAWN_AFTER, DRAWN_BEFORE, DRAWN_TEXT_AFTER, DRAWN_TEXT_BEFORE, EDIT_STEP, FRAME_STEP, IDLE_STEP, drawnAround, nextDrawn } from '../../src/util/large-doc';
import { unitAt, unitRange, unitsOf } from '../../src/util/drawn-units';
import { read, write } from './editor-fixture';

const blocks = (count: number) => Array.from({ length: count }, (_, i) => `bloc ${i}`).join('\n\n');

function setUp(count: number) {
  const editor = read(blocks(count));
  const scroller = document.createElement('div');
  const rendered = createRenderWindow(editor, scroller);
  rendered.refresh();
  const drawn = () => Array.from(editor.view.dom.children).flatMap((el, i) => (el.classList.contains(DRAWN_CLASS) ? [i] : []));
  return { editor, scroller, rendered, drawn };
}

describe('render window', () => {
  it.each([
    ['a small document draws every block', LARGE_DOCUMENT_BLOCKS - 1, false],
    ['a large one draws its first blocks', LARGE_DOCUMENT_BLOCKS, true],
  ])('%s', (_, count, large) => {
    const { editor, scroller, rendered, drawn } = setUp(count);
    expect(scroller.classList.contains('large-doc')).toBe(large);
    expect(rendered.range()).toEqual(large ? [1, DRAWN_AFTER + 1] : null);
    expect(drawn()).toEqual(large ? Array.from({ length: DRAWN_AFTER + 1 }, (_, i) => i) : []);
    // Typing it back under the threshold draws everything again.
    editor.commands.setContent('un bloc', false);
    rendered.sync();
    expect(scroller.classList.contains('large-doc')).toBe(false);
    expect(editor.view.dom.style.paddingTop).toBe('');
  });

  it('always draws the block of the caret, wherever it goes', () => {
    const { editor, drawn } = setUp(2000);
    const { doc } = editor.state;
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.atEnd(doc)));
    const last = doc.childCount - 1;
    expect(drawn()).toContain(last);
    expect(drawn()[0]).toBe(last - DRAWN_BEFORE);
    // A typed line break keeps the new block drawn, and the text reads the same.
    editor.commands.splitBlock();
    editor.commands.insertContent('fin');
    expect(drawn()).toContain(editor.state.doc.childCount - 1);
    expect(editor.state.doc.lastChild!.textContent).toBe('fin');
  });

  it.each<[string, (editor: ReturnType<typeof read>, end: number) => void, number, boolean]>([
    ['an Enter at the end of a drawn block', (editor) => editor.commands.splitBlock(), 1, true],
    ['a Backspace joining two drawn blocks', (editor, end) => editor.chain().setTextSelection(end + 1).joinBackward().run(), -1, true],
    ['a block put above the range, the caret left where it is', (editor) => editor.view.dispatch(editor.state.tr.insert(0, editor.schema.nodes.paragraph.create(null, editor.schema.text('neuf')))), 0, false],
  ])('%s keeps the blocks drawn and the padding below', (_, edit, grows, topKept) => {
    const { editor, drawn } = setUp(2000);
    const dom = editor.view.dom as HTMLElement;
    // The caret at the end of block 1050, in the middle of the range.
    const [, end] = unitRange(editor.state.doc, 1050, 1050);
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, end - 1)).setMeta(renderWindowKey, [1000, 1100]));
    const texts = () => drawn().map((i) => editor.view.dom.children[i].textContent);
    const before = { texts: texts(), top: dom.style.paddingTop, bottom: dom.style.paddingBottom };
    expect(before.texts).toHaveLength(101);
    edit(editor, end);
    expect(drawn().length).toBe(101 + grows);
    const joined = (list: string[]) => list.filter(Boolean).join('');
    expect(joined(texts())).toBe(joined(before.texts));
    expect(dom.style.paddingBottom).toBe(before.bottom);
    if (topKept) expect(dom.style.paddingTop).toBe(before.top);
  });

  // The padding is left as it is after an edit inside the range: it must be what reading it
  // afresh gives, whatever the edit.
  it.each<[string, (editor: ReturnType<typeof read>, ends: { first: number; middle: number; last: number }) => void]>([
    ['an Enter in the middle', (editor, { middle }) => editor.chain().setTextSelection(middle - 1).splitBlock().run()],
    ['a joining Backspace in the middle', (editor, { middle }) => editor.chain().setTextSelection(middle + 1).joinBackward().run()],
    ['an Enter in the last drawn block', (editor, { last }) => editor.chain().setTextSelection(last - 1).splitBlock().run()],
    ['a Backspace joining the first drawn block to the one above', (editor, { first }) => editor.chain().setTextSelection(first + 1).joinBackward().run()],
    ['many blocks pasted in the middle', (editor, { middle }) => {
      const { schema } = editor;
      editor.view.dispatch(editor.state.tr.insert(middle, Array.from({ length: 30 }, (_, i) => schema.nodes.paragraph.create(null, schema.text(`collé ${i}`)))).scrollIntoView());
    }],
    ['the drawn blocks deleted', (editor, { first, last }) => editor.chain().deleteRange({ from: first, to: last }).run()],
    ['a letter typed', (editor, { middle }) => editor.chain().setTextSelection(middle - 1).insertContent('x').run()],
  ])('after %s, the padding is what reading it afresh gives', (_, edit) => {
    const { editor, rendered } = setUp(2000);
    const dom = editor.view.dom as HTMLElement;
    const { doc } = editor.state;
    const [first] = unitRange(doc, 1000, 1000);
    const [, middle] = unitRange(doc, 1050, 1050);
    const [, last] = unitRange(doc, 1100, 1100);
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(doc, middle - 1)).setMeta(renderWindowKey, [1000, 1100]));
    edit(editor, { first, middle, last });
    rendered.sync();
    const padding = () => [dom.style.paddingTop, dom.style.paddingBottom];
    const kept = padding();
    rendered.refresh();
    expect(kept).toEqual(padding());
  });

  it('keeps the room of the blocks that are not drawn as padding', () => {
    const { editor } = setUp(2000);
    const dom = editor.view.dom as HTMLElement;
    expect(dom.style.paddingTop).toBe('0px');
    const bottom = Number(/([\d.]+)px/.exec(dom.style.paddingBottom)?.[1]);
    expect(bottom).toBeGreaterThan(0);
    editor.view.dispatch(editor.state.tr.setMeta(renderWindowKey, [1000, 1100]));
    expect(parseFloat(dom.style.paddingTop)).toBeGreaterThan(0);
    expect(rankAt(editor.state.doc, editor.state.selection.head)).toBe(0);
  });

  it('gives the tops of undrawn blocks in document order, after the room above them', () => {
    const { editor, rendered } = setUp(2000);
    editor.view.dispatch(editor.state.tr.setMeta(renderWindowKey, [1000, 1100]));
    const children = () => Array.from(editor.view.dom.children) as HTMLElement[];
    const undrawnTops = () => children().flatMap((el, i) => (i >= 1 && (i < 1000 || i > 1100) ? [rendered.topOf(el)] : []));
    const tops = undrawnTops();
    expect(tops.every((top, i) => i === 0 || top > tops[i - 1])).toBe(true);
    expect(rendered.topOf(children()[999])).toBeLessThan(parseFloat((editor.view.dom as HTMLElement).style.paddingTop));
    // A block typed at the start moves every block below it down.
    const before = rendered.topOf(children()[1500]);
    editor.chain().setTextSelection(1).splitBlock().run();
    expect(rendered.topOf(children()[1501])).toBeGreaterThan(before);
  });

  // The room of each block is kept from the document before an edit: it must come out as a
  // window made for the edited document would count it.
  it.each<[string, (editor: ReturnType<typeof read>) => void]>([
    ['an Enter in the range', (editor) => editor.chain().setTextSelection(unitRange(editor.state.doc, 1050, 1050)[0] + 3).splitBlock().run()],
    ['a Backspace joining two blocks', (editor) => editor.chain().setTextSelection(unitRange(editor.state.doc, 1051, 1051)[0] + 1).joinBackward().run()],
    ['blocks put in above the range', (editor) => editor.commands.insertContentAt(0, '<p>un</p><p>deux deux</p><p>trois trois trois</p>')],
    ['blocks taken out below the range', (editor) => editor.commands.deleteRange({ from: unitRange(editor.state.doc, 1500, 1500)[0], to: unitRange(editor.state.doc, 1600, 1600)[1] })],
    ['the first block taken out', (editor) => editor.commands.deleteRange({ from: 0, to: unitRange(editor.state.doc, 0, 0)[1] })],
    ['the last block taken out', (editor) => editor.commands.deleteRange({ from: unitRange(editor.state.doc, 1999, 1999)[0], to: editor.state.doc.content.size })],
  ])('counts the room of the blocks after %s as for the edited document read anew', (_, edit) => {
    const uneven = Array.from({ length: 2000 }, (_, i) => `bloc ${i}${' mot'.repeat(i % 7)}`).join('\n\n');
    const tops = (editor: ReturnType<typeof read>, rendered: ReturnType<typeof createRenderWindow>) => {
      editor.view.dispatch(editor.state.tr.setMeta(renderWindowKey, [1000, 1100]));
      const children = Array.from(editor.view.dom.children) as HTMLElement[];
      return children.flatMap((el, i) => (i < 1000 || i > 1100 ? [Math.round(rendered.topOf(el) * 100)] : []));
    };
    const editor = read(uneven);
    const rendered = createRenderWindow(editor, document.createElement('div'));
    rendered.refresh();
    tops(editor, rendered);
    edit(editor);
    const fresh = read(write(editor));
    const freshRendered = createRenderWindow(fresh, document.createElement('div'));
    freshRendered.refresh();
    expect(fresh.state.doc.toJSON()).toEqual(editor.state.doc.toJSON());
    expect(tops(editor, rendered)).toEqual(tops(fresh, freshRendered));
  });

  it('a window move is not an edit: no undo step, no change', () => {
    const { editor } = setUp(2000);
    const before = editor.state.doc;
    editor.view.dispatch(editor.state.tr.setMeta(renderWindowKey, [500, 700]).setMeta('addToHistory', false));
    expect(editor.state.doc).toBe(before);
    expect(editor.can().undo()).toBe(false);
  });
});

describe('undrawn blocks', () => {
  const texts = (editor: ReturnType<typeof read>) => Array.from(editor.view.dom.children, (el) => el.textContent);

  it('hold no content until drawn, and every block is drawn while printing', () => {
    const { editor, rendered } = setUp(2000);
    const drawnTexts = Array.from({ length: DRAWN_AFTER + 1 }, (_, i) => `bloc ${i}`);
    expect(texts(editor).slice(0, DRAWN_AFTER + 1)).toEqual(drawnTexts);
    expect(texts(editor).slice(DRAWN_AFTER + 1).every((t) => t === '')).toBe(true);
    editor.view.dispatch(editor.state.tr.setMeta(renderWindowKey, [1000, 1100]));
    // Block 0 holds the caret: it stays drawn, apart.
    expect([texts(editor)[0], texts(editor)[5], texts(editor)[1000], texts(editor)[1101]]).toEqual(['bloc 0', '', 'bloc 1000', '']);
    rendered.drawEverything(true);
    expect(texts(editor)).toEqual(Array.from({ length: 2000 }, (_, i) => `bloc ${i}`));
    expect(rendered.range()).toBeNull();
    rendered.drawEverything(false);
    expect(rendered.range()).toEqual([1001, 1101]);
    expect([texts(editor)[5], texts(editor)[1000]]).toEqual(['', 'bloc 1000']);
  });

  // A change of many blocks that also takes a block out of the drawn ones (a replace-all while
  // the caret's block was drawn apart, its undo): the other blocks keep their elements.
  it.each([
    ['the block leaving the drawn ones is replaced', true],
    ['the block leaving the drawn ones is kept', false],
  ])('a change of many blocks keeps their elements when %s', (_, replaceApart) => {
    const { editor } = setUp(2000);
    editor.view.dispatch(editor.state.tr.setMeta(renderWindowKey, [1000, 1100]));
    const before = Array.from(editor.view.dom.children);
    const { doc, schema } = editor.state;
    // Blocks 0 (drawn apart for the caret) or 1 to 600 replaced, the first ten and then every
    // other one, as a replace-all does: one step over the whole run.
    const first = replaceApart ? 0 : 1;
    const [from] = [doc.child(0).nodeSize * first];
    let to = from;
    const nodes = [];
    for (let i = first; i <= 600; i++) {
      const block = doc.child(i);
      to += block.nodeSize;
      nodes.push(i < 10 || i % 2 === 0 ? schema.nodes.paragraph.create(null, schema.text(`BLOC ${i}`)) : block);
    }
    const tr = editor.state.tr.replaceWith(from, to, nodes);
    editor.view.dispatch(tr.setSelection(TextSelection.create(tr.doc, unitRange(tr.doc, 1050, 1050)[0] + 2)));
    const after = Array.from(editor.view.dom.children);
    const made = after.filter((el) => !before.includes(el)).length;
    expect(after.length).toBe(2000);
    // Block 0 is drawn no more: only its element is made anew.
    expect(made).toBe(1);
    expect([texts(editor)[0], texts(editor)[1050], editor.state.doc.child(2).textContent]).toEqual(['', 'bloc 1050', 'BLOC 2']);
    // Drawn again later, the replaced blocks show their new text.
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.atStart(editor.state.doc)).setMeta(renderWindowKey, [0, 100]));
    expect(texts(editor).slice(0, 3)).toEqual([replaceApart ? 'BLOC 0' : 'bloc 0', 'BLOC 1', 'BLOC 2']);
    expect(texts(editor).slice(10, 12)).toEqual(['BLOC 10', 'bloc 11']);
  });

  it('draw nested blocks and take typing once the caret reaches them', () => {
    const editor = read(`${blocks(1000)}\n\n> citation\n\n- un\n- **deux**\n\n## Titre`);
    createRenderWindow(editor, document.createElement('div')).refresh();
    const last = editor.view.dom.lastElementChild as HTMLElement;
    expect([last.tagName, last.textContent]).toEqual(['H2', '']);
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.atEnd(editor.state.doc)));
    expect(last.isConnected ? last.textContent : editor.view.dom.lastElementChild!.textContent).toBe('Titre');
    const list = editor.view.dom.children[1001] as HTMLElement;
    expect([list.tagName, list.querySelectorAll('li').length, list.querySelector('strong')?.textContent]).toEqual(['UL', 2, 'deux']);
    editor.commands.insertContent(' final');
    expect(editor.view.dom.lastElementChild!.textContent).toBe('Titre final');
    expect(editor.state.doc.lastChild!.textContent).toBe('Titre final');
  });

  it('give each undrawn block an element of its own, with the tag its drawing starts with', () => {
    const tail = ['# Un', '### Trois', '# Encore un', '- [ ] à faire', 'entre', '- [x] fait', '1. un', '```js\ncode\n```', '```\nsans langue\n```', '> cité'];
    const editor = read(`${blocks(1000)}\n\n${tail.join('\n\n')}`);
    createRenderWindow(editor, document.createElement('div')).refresh();
    const undrawn = Array.from(editor.view.dom.children).slice(1000);
    expect(undrawn.map((el) => [el.tagName, el.textContent, el.getAttribute('contenteditable')])).toEqual(
      ['H1', 'H3', 'H1', 'UL', 'P', 'UL', 'OL', 'PRE', 'PRE', 'BLOCKQUOTE'].map((tag) => [tag, '', 'false']),
    );
    // Blocks of one type and the same attributes each hold their own element.
    expect(new Set(editor.view.dom.children).size).toBe(editor.state.doc.childCount);
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.atEnd(editor.state.doc)));
    // Drawn, with what they hold (a code block's copy button too).
    const drawn = Array.from(editor.view.dom.children).slice(1000);
    expect(drawn.map((el) => el.textContent)).toEqual(['Un', 'Trois', 'Encore un', 'à faire', 'entre', 'fait', 'un', 'codeCopy', 'sans langueCopy', 'cité']);
  });
});

describe('render window keys', () => {
  const press = (editor: ReturnType<typeof read>, key: string, shiftKey = false) =>
    editor.view.someProp('handleKeyDown', (f) => f(editor.view, new KeyboardEvent('keydown', { key, ctrlKey: true, shiftKey })));

  it('Ctrl+End and Ctrl+Home reach the ends of a large document, Shift extends', () => {
    const editor = read(blocks(2000));
    createRenderWindow(editor, document.createElement('div')).refresh();
    expect(press(editor, 'End')).toBe(true);
    expect(editor.state.selection.head).toBe(editor.state.doc.content.size - 1);
    press(editor, 'Home', true);
    expect([editor.state.selection.from, editor.state.selection.to]).toEqual([1, editor.state.doc.content.size - 1]);
  });

  it('leaves them to the browser in a small document', () => {
    const editor = read(blocks(10));
    createRenderWindow(editor, document.createElement('div')).refresh();
    expect(press(editor, 'End')).toBeFalsy();
  });
});

describe('drawn range steps', () => {
  const COUNT = 5000;
  const built = (before: readonly number[], after: readonly number[]) =>
    Math.max(0, Math.min(after[1], before[0] - 1) - after[0] + 1) + Math.max(0, after[1] - Math.max(after[0], before[1] + 1) + 1) -
    Math.max(0, Math.min(after[1], before[0] - 1) - Math.max(after[0], before[1] + 1) + 1);
  const fresh = (before: readonly number[], after: readonly number[]) =>
    before[1] < after[0] || before[0] > after[1] ? after[1] - after[0] + 1 : built(before, after);

  it.each([
    ['a range with its margins stays', [960, 1160], [1000, 1015], [960, 1160]],
    ['a short margin below is extended a step, the excess above goes', [955, 1030], [1000, 1015], [960, 1038]],
    ['a short margin above is extended a step', [995, 1100], [1000, 1015], [987, 1100]],
    ['a view far from the range is drawn first, with as many blocks below it', [0, 200], [3000, 3020], [3000, 3041]],
    ['a view that runs past the range end is covered', [900, 1010], [1000, 1030], [960, 1038]],
    ['a view far above the range is drawn first, with as many blocks below it', [3000, 3200], [1000, 1020], [1000, 1041]],
    ['at the document end the margin below is what is left', [4900, 4990], [4985, 4999], [4945, 4999]],
    ['at the start the margin above is what is left', [0, 30], [0, 15], [0, 38]],
  ])('%s', (_, range, view, expected) => {
    expect(nextDrawn(range as [number, number], view as [number, number], COUNT, FRAME_STEP)).toEqual(expected);
  });

  // Right after an edit the range moves only for a view it no longer covers.
  it.each([
    ['a range holding the view with short margins stays', [998, 1016], [1000, 1015], [998, 1016]],
    ['a view that runs past the range end is covered, and a step built', [900, 1010], [1000, 1030], [960, 1038]],
    ['a view far from the range is drawn first', [0, 200], [3000, 3020], [3000, 3041]],
  ])('after an edit, %s', (_, range, view, expected) => {
    expect(nextDrawn(range as [number, number], view as [number, number], COUNT, EDIT_STEP)).toEqual(expected);
  });

  // Long blocks (a list of hundreds of items is one block) make for margins of fewer blocks; the
  // blocks in view are drawn whatever their size.
  it.each([
    ['short blocks: margins of blocks', () => 10, 1000, [1000 - DRAWN_BEFORE, 1000 + DRAWN_AFTER]],
    ['long blocks: margins of text', () => 1000, 1000, [1000 - Math.ceil(DRAWN_TEXT_BEFORE / 1000), 1000 + Math.ceil(DRAWN_TEXT_AFTER / 1000)]],
    ['one huge block below: it alone', (r: number) => (r === 1001 ? 50000 : 10), 1000, [1000 - DRAWN_BEFORE, 1001]],
    ['a huge block in view: one block either side', () => 50000, 1000, [999, 1001]],
    ['at the start', () => 1000, 0, [0, Math.ceil(DRAWN_TEXT_AFTER / 1000)]],
  ])('margins by size, %s', (_, size, rank, expected) => {
    expect(drawnAround(rank, COUNT, size)).toEqual(expected);
    expect(nextDrawn([rank, rank], [rank, rank], COUNT, IDLE_STEP, size)[0]).toBeLessThanOrEqual(rank);
  });

  // A walk of the view through the document in steps of every size, as scrolling, paging, and
  // dragging the scroll bar make them, one move of the range per frame; with blocks of one size,
  // and with blocks of every size, whose margins then hold a bounded text.
  it.each([
    ['blocks of one size', undefined],
    ['blocks of every size', (r: number) => [40, 300, 2500, 9000, 120][(r * 7919) % 5]],
  ])('always holds the view, builds a step besides it, and reaches its margins once the view rests: %s', (_, sizeOf) => {
    let seed = 7;
    const random = () => ((seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31);
    const textOf = (from: number, to: number) => {
      let sum = 0;
      for (let r = from; r <= to; r++) sum += sizeOf ? sizeOf(r) : 0;
      return sum;
    };
    let range: [number, number] = drawnAround(0, COUNT, sizeOf);
    let top = 0;
    for (let frame = 0; frame < 3000; frame++) {
      const kind = random();
      const move = kind < 0.7 ? Math.floor(random() * 3) : kind < 0.95 ? Math.floor(random() * 40) - 20 : Math.floor(random() * COUNT) - top;
      top = Math.max(0, Math.min(COUNT - 1, top + move));
      const view: [number, number] = [top, Math.min(COUNT - 1, top + 15)];
      const next = nextDrawn(range, view, COUNT, FRAME_STEP, sizeOf);
      expect(next[0] <= view[0] && next[1] >= view[1]).toBe(true);
      expect(fresh(range, next)).toBeLessThanOrEqual(2 * (view[1] - view[0] + 1) + FRAME_STEP.build);
      // The margins' text once the range moves: within the bounds, give or take the one block
      // that crosses each (a range that holds the view is kept as it is).
      if (sizeOf && (next[0] !== range[0] || next[1] !== range[1])) expect(textOf(next[0], view[0] - 1) + textOf(view[1] + 1, next[1])).toBeLessThanOrEqual(DRAWN_TEXT_BEFORE + DRAWN_TEXT_AFTER + 2 * 9000);
      range = next;
    }
    const view: [number, number] = [top, Math.min(COUNT - 1, top + 15)];
    for (let frame = 0; frame < 40; frame++) {
      const next = nextDrawn(range, view, COUNT, IDLE_STEP, sizeOf);
      expect(fresh(range, next)).toBeLessThanOrEqual(IDLE_STEP.build);
      range = next;
    }
    const full = drawnAround(top, COUNT, sizeOf);
    expect(range).toEqual([full[0], Math.max(full[1], view[1])]);
  });
});

// A document of many blocks, one of them a list too long to be drawn whole.
describe('lists drawn by their items', () => {
  const ITEMS = 600;
  const listText = (marker: (i: number) => string) => Array.from({ length: ITEMS }, (_, i) => `${marker(i)} élément ${i} ${'du texte '.repeat(6)}`).join('\n');
  const setUpList = (marker: (i: number) => string = () => '-') => {
    const editor = read(`${blocks(450)}\n\n${listText(marker)}\n\n${blocks(50)}`);
    const scroller = document.createElement('div');
    const rendered = createRenderWindow(editor, scroller);
    rendered.refresh();
    const list = () => editor.view.dom.children[450] as HTMLElement;
    const drawnItems = () => Array.from(list().children).flatMap((el, i) => (el.classList.contains(DRAWN_CLASS) ? [i] : []));
    const itemStart = (i: number) => unitRange(editor.state.doc, unitsOf(editor.state.doc).firsts[450] + i, 0)[0];
    return { editor, rendered, list, drawnItems, itemStart };
  };

  it.each([
    ['a few blocks around a list of many items is large', 600, true],
    ['a few blocks around a list too short to be drawn by its items is not', 40, false],
  ])('%s', (_, count, large) => {
    const editor = read(`${blocks(5)}\n\n${Array.from({ length: count }, (_, i) => `- élément ${i} ${'du texte '.repeat(6)}`).join('\n')}\n\n${blocks(5)}`);
    const scroller = document.createElement('div');
    createRenderWindow(editor, scroller).refresh();
    expect(scroller.classList.contains('large-doc')).toBe(large);
    const list = editor.view.dom.children[5];
    expect(Array.from(list.children).filter((el) => el.textContent !== '').length < count).toBe(large);
  });

  it('finds the unit of a position as resolving the position does, around and inside the list', () => {
    const { editor } = setUpList();
    const { doc } = editor.state;
    const found = (pos: number) => [pos, unitAtPos(doc, pos)];
    const positions = Array.from({ length: doc.content.size + 3 }, (_, i) => i - 1);
    expect(positions.map(found)).toEqual(positions.map((pos) => [pos, unitAt(doc, pos)]));
  });

  it('draws the caret’s item and its neighbours only, and types there', () => {
    const { editor, list, drawnItems, itemStart } = setUpList();
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, itemStart(300) + 3)));
    const drawn = drawnItems();
    expect(list().classList.contains('drawn-part')).toBe(true);
    expect(drawn).toContain(300);
    expect(drawn.length).toBeLessThan(ITEMS / 4);
    // The items drawn follow one another, and only they hold text.
    expect(drawn.at(-1)! - drawn[0] + 1).toBe(drawn.length);
    expect(Array.from(list().children).every((el, i) => (el.textContent !== '') === drawn.includes(i))).toBe(true);
    editor.commands.insertContent('XY');
    expect(list().children[300].textContent).toContain('XY');
    expect(editor.state.doc.child(450).child(300).textContent).toContain('XY');
    // The room of the undrawn items above them is the list's padding.
    expect(parseFloat(list().style.paddingTop)).toBeGreaterThan(0);
  });

  it('keeps the caret’s item drawn apart when the range goes elsewhere, and prints every item', () => {
    const { editor, rendered, list, drawnItems, itemStart } = setUpList();
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, itemStart(500) + 3)));
    editor.view.dispatch(editor.state.tr.setMeta(renderWindowKey, [10, 60]));
    expect(list().classList.contains('drawn-apart')).toBe(true);
    expect(drawnItems()).toEqual([500]);
    expect(list().children[500].classList.contains('drawn-apart')).toBe(true);
    rendered.drawEverything(true);
    expect(list().children.length).toBe(ITEMS);
    expect(Array.from(list().children).every((el) => el.textContent !== '')).toBe(true);
    rendered.drawEverything(false);
    expect(drawnItems()).toEqual([500]);
  });

  it('numbers the drawn items of an ordered list as the whole list does', () => {
    const { editor, list, drawnItems, itemStart } = setUpList((i) => (i === 0 ? '3.' : '1.'));
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, itemStart(200) + 3)));
    const drawn = drawnItems();
    expect(drawn.map((i) => list().children[i].getAttribute('value'))).toEqual(drawn.map((i) => String(i + 3)));
  });

  it('keeps the boxes of a task list’s drawn items, ticked as they were', () => {
    const { editor, list, drawnItems, itemStart } = setUpList((i) => (i % 3 ? '- [ ]' : '- [x]'));
    expect(editor.state.doc.child(450).type.name).toBe('taskList');
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, itemStart(300) + 3)));
    const drawn = drawnItems();
    expect(drawn).toContain(300);
    expect(drawn.length).toBeLessThan(ITEMS / 4);
    const ticks = drawn.map((i) => list().children[i].querySelector<HTMLInputElement>('input[type=checkbox]')?.checked);
    expect(ticks).toEqual(drawn.map((i) => i % 3 === 0));
  });

  it('draws a list whole again once it is short, and the text reads the same', () => {
    const { editor, list, itemStart } = setUpList();
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, itemStart(5) + 3)));
    const before = editor.state.doc.child(450).child(5).textContent;
    // All items but the first ten go: the list is drawn whole.
    editor.view.dispatch(editor.state.tr.delete(itemStart(10), itemStart(ITEMS - 1) + editor.state.doc.child(450).child(ITEMS - 1).nodeSize));
    expect(list().classList.contains('drawn-part')).toBe(false);
    expect(Array.from(list().children, (el) => el.textContent !== '')).toEqual(Array.from({ length: 10 }, () => true));
    expect(editor.state.doc.child(450).child(5).textContent).toBe(before);
  });

  it('gives the tops of undrawn items in order, and reveal draws an item', () => {
    const { editor, rendered, list, drawnItems } = setUpList();
    editor.view.dispatch(editor.state.tr.setMeta(renderWindowKey, [10, 60]));
    expect(list().classList.contains('drawn')).toBe(false);
    // Undrawn, the list is one element: its top is the room above it.
    const top = rendered.topOf(list());
    expect(top).toBeGreaterThan(rendered.topOf(editor.view.dom.children[449] as HTMLElement));
    editor.view.dispatch(editor.state.tr.setMeta(renderWindowKey, [unitsOf(editor.state.doc).firsts[450] + 100, unitsOf(editor.state.doc).firsts[450] + 120]));
    const items = Array.from(list().children) as HTMLElement[];
    const tops = [50, 99, 300, 400].map((i) => rendered.topOf(items[i]));
    expect(tops.every((t, i) => i === 0 || t > tops[i - 1])).toBe(true);
    expect(tops[0]).toBeGreaterThan(top);
    rendered.reveal(items[400]);
    expect(drawnItems()).toContain(400);
    expect(list().children[400].textContent).toContain('élément 400');
  });

  it('lets the outline reach a heading in an undrawn part of a long quote', () => {
    const quote = Array.from({ length: 200 }, (_, i) => `> ## Titre ${i}\n>\n> ${'texte cité '.repeat(4)}`).join('\n>\n');
    const editor = read(`${blocks(450)}\n\n${quote}`);
    const rendered = createRenderWindow(editor, document.createElement('div'));
    rendered.refresh();
    const panel = document.createElement('div');
    createOutline(editor, panel, document.createElement('div'), { layout: () => rendered }).render();
    const scrolled: string[] = [];
    const original = HTMLElement.prototype.scrollIntoView;
    HTMLElement.prototype.scrollIntoView = function (this: HTMLElement) {
      scrolled.push(`${this.tagName} ${this.textContent}`);
    };
    try {
      const rows = panel.querySelectorAll<HTMLElement>('.outline-row .outline-label');
      rows[150].click();
    } finally {
      HTMLElement.prototype.scrollIntoView = original;
    }
    expect(scrolled).toEqual(['H2 Titre 150']);
  });
});
