// Search matching, navigation and replacement on a real editor.
import { describe, expect, it } from 'vitest';
import { escapeRegExp, expandReplacement, findMatches, getSearchState } from '../../src/extensions/search-replace';
import { br, doc, fnRef, p, t } from './doc-builders';
import { makeEditor, read, write } from './editor-fixture';

const texts = (markdown: string, term: string, regex = false): string[] => {
  const editor = read(markdown);
  return Array.from(findMatches(editor.state.doc, term, regex), (m) => editor.state.doc.textBetween(m.from, m.to, '|', '#'));
};

describe('findMatches', () => {
  it.each([
    ['case is ignored, accents included', 'École et école', 'é', false, ['É', 'é']],
    ['a plain term is literal', 'a.b axb', 'a.b', false, ['a.b']],
    ['a pattern term is a pattern', 'a.b axb', 'a.b', true, ['a.b', 'axb']],
    ['an invalid pattern finds nothing', 'a ( b', '(', true, []],
    ['a plain "(" is literal', 'a ( b', '(', false, ['(']],
    ['empty term', 'abc', '', false, []],
    ['empty matches are skipped', 'abc', 'x*', true, []],
    ['no overlap', 'aaaa', 'aa', false, ['aa', 'aa']],
    ['no match crosses blocks', 'ab\n\ncd', 'b c', false, []],
    ['anchors stand for the block', 'ab\n\nab', '^a', true, ['a', 'a']],
    ['matches inside list items and quotes', '- foo\n\n> foo', 'foo', false, ['foo', 'foo']],
    ['a code block keeps its line breaks', '```\none\ntwo\n```', 'one\\ntwo$', true, ['one\ntwo']],
  ])('%s', (_, markdown, term, regex, expected) => {
    expect(texts(markdown, term, regex)).toEqual(expected);
  });

  it('a match spans a hard break or a footnote reference, each read as one blank', () => {
    const editor = makeEditor();
    editor.commands.setContent(doc(p(t('foo'), br(), t('bar'), fnRef('1'), t('baz'))), false);
    const found = findMatches(editor.state.doc, 'o b', false);
    expect(found).toHaveLength(1);
    expect(editor.state.doc.textBetween(found.from(0), found.to(0), '', '#')).toBe('o#b');
    expect(findMatches(editor.state.doc, 'r b', false)).toHaveLength(1);
  });
});

describe('a plain term, found over all the text at once', () => {
  // The same places as the same text searched as a pattern, each text block on its own: in
  // nested blocks, empty ones, around hard breaks and footnote references, in a code block.
  const markdown = [
    'De de**de** *dé*[^n] de\\',
    'de suite',
    '',
    '- de\n  - sous de de\n\n    > de dans une citation',
    '| de | ede |\n| --- | --- |\n| dede | d e |',
    '```\nde\nde de\n```',
    '1. de\n2. ddee',
    '[^n]: note de DE',
  ].join('\n\n');
  it.each(['de', 'e d', 'ee', 'DE', 'é', 'ed', 'de de', ' ', 'e', 'D'])('%j', (term) => {
    const editor = read(markdown);
    const { doc } = editor.state;
    const asPattern = Array.from(findMatches(doc, escapeRegExp(term), true), (m) => `${m.from}-${m.to}`);
    expect(asPattern.length).toBeGreaterThan(0);
    expect(Array.from(findMatches(doc, term, false), (m) => `${m.from}-${m.to}`)).toEqual(asPattern);
    expect(Array.from(findMatches(doc, term, false, true), (m) => `${m.from}-${m.to}`)).toEqual(Array.from(findMatches(doc, escapeRegExp(term), true, true), (m) => `${m.from}-${m.to}`));
  });

  it('follows the document it is asked about', () => {
    const editor = read('un de\n\ndeux');
    expect(findMatches(editor.state.doc, 'de', false)).toHaveLength(2);
    editor.commands.insertContentAt(1, 'de ');
    expect(findMatches(editor.state.doc, 'de', false)).toHaveLength(3);
    expect(getSearchState(editor.state).results).toHaveLength(0);
  });
});

describe('expandReplacement', () => {
  const m = /(\w+)-(\w+)/.exec('nord-sud')!;
  it.each([
    ['$2-$1', true, 'sud-nord'],
    ['$9', true, ''],
    ['$&$&', true, 'nord-sudnord-sud'],
    ['$0', true, 'nord-sud'],
    ['$$1', true, '$nord'],
    ['$x', true, '$x'],
    ['$1', false, '$1'],
  ])('%s (pattern %s)', (text, regex, expected) => {
    expect(expandReplacement(text, m, regex)).toBe(expected);
  });
  it('all the digits form the group number', () => {
    const twelve = /(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)/.exec('abcdefghijkl')!;
    expect(expandReplacement('$12|$1', twelve, true)).toBe('l|a');
  });
});

describe('search commands', () => {
  const state = (editor: ReturnType<typeof makeEditor>) => getSearchState(editor.state);

  it('goto wraps both ways and selects the match', () => {
    const editor = read('x x x x x');
    editor.commands.setSearch('x');
    expect(state(editor).results).toHaveLength(5);
    for (let i = 0; i < 4; i++) editor.commands.searchGoto(1);
    expect(state(editor).current).toBe(4);
    editor.commands.searchGoto(1);
    expect(state(editor).current).toBe(0);
    editor.commands.searchGoto(-1);
    expect(state(editor).current).toBe(4);
    const { from, to } = editor.state.selection;
    expect([from, to]).toEqual([state(editor).results.from(4), state(editor).results.to(4)]);
  });

  it('replacing the current match makes the next one current', () => {
    const editor = read('a1 a2 a3');
    editor.commands.setSearch('a\\d', true);
    editor.commands.searchGoto(1);
    expect(editor.commands.searchReplaceCurrent('b')).toBe(true);
    expect(write(editor)).toBe('a1 b a3');
    expect(state(editor).results).toHaveLength(2);
    expect(state(editor).current).toBe(1);
    expect(editor.state.selection.empty).toBe(true);
  });

  it('replacing the last match makes the first one current', () => {
    const editor = read('xa ya za');
    editor.commands.setSearch('a');
    editor.commands.searchGoto(-1);
    editor.commands.searchReplaceCurrent('');
    expect(write(editor)).toBe('xa ya z');
    expect(state(editor).current).toBe(0);
  });

  it('replace all is one undoable step and the new text is searched again', () => {
    const editor = read('a a');
    editor.commands.setSearch('a');
    expect(editor.commands.searchReplaceAll('aa')).toBe(true);
    expect(write(editor)).toBe('aa aa');
    expect(state(editor).results).toHaveLength(4);
    expect(state(editor).current).toBe(0);
    editor.commands.undo();
    expect(write(editor)).toBe('a a');
  });

  it('pattern replacement expands groups per match', () => {
    const editor = read('nord-sud est-ouest');
    editor.commands.setSearch('(\\w+)-(\\w+)', true);
    editor.commands.searchReplaceAll('$2-$1');
    expect(write(editor)).toBe('sud-nord ouest-est');
  });

  it('a pattern searched after the same text read literally expands its groups', () => {
    const editor = read('a.b a.b');
    editor.commands.setSearch('a.b');
    editor.commands.setSearch('a\\.b', true);
    expect(state(editor).results).toHaveLength(2);
    editor.commands.searchReplaceAll('[$&]');
    expect(editor.state.doc.textContent).toBe('[a.b] [a.b]');
  });

  it('the inserted text keeps the marks of the match start', () => {
    const editor = read('**gras** fin');
    editor.commands.setSearch('gras');
    editor.commands.searchReplaceAll('épais');
    expect(write(editor)).toBe('**épais** fin');
  });

  it('replacing across a hard break removes the break', () => {
    const editor = makeEditor();
    editor.commands.setContent(doc(p(t('foo'), br(), t('bar'))), false);
    editor.commands.setSearch('o b');
    editor.commands.searchReplaceAll('o-b');
    expect(editor.state.doc.textContent).toBe('foo-bar');
  });

  // Replace all puts each text block together once: the same document as replacing the matches
  // one at a time, whatever the marks, leaves and nesting around them (with replacements that
  // make no new match, which one at a time would replace too).
  it.each([
    ['plain, in marks, code, a footnote and a list', 'un **gras de** et *de*[^n] de `de`\n\n- de\n  - sous de de\n\n[^n]: note de', 'de', false, 'Tout'],
    ['emptied, across a hard break', 'ligne de\\\nde suite, de de', 'e\\s*d', true, ''],
    ['across marks in text only, pieces of the same marks joined', 'a**de** de*d*e **d**e de~~d~~ede', 'e d|de', true, 'x'],
    ['groups, in a table and a quote', '| de | ede |\n| --- | --- |\n| dede | d e |\n\n> de **d**e', '(d)(e)', true, '[$2$1]'],
  ])('replace all, %s, as one replacement after another', (_, markdown, term, regex, text) => {
    const all = read(markdown);
    all.commands.setSearch(term, regex);
    all.commands.searchReplaceAll(text);
    const one = read(markdown);
    one.commands.setSearch(term, regex);
    const count = state(one).results.length;
    expect(count).toBeGreaterThan(2);
    for (let i = 0; i < count; i++) one.commands.searchReplaceCurrent(text);
    expect(all.state.doc.toJSON()).toEqual(one.state.doc.toJSON());
    expect(write(all)).toBe(write(one));
  });

  it('without a match the commands do nothing and say so', () => {
    const editor = read('abc');
    editor.commands.setSearch('zz');
    expect(editor.commands.searchGoto(1)).toBe(false);
    expect(editor.commands.searchReplaceCurrent('q')).toBe(false);
    expect(editor.commands.searchReplaceAll('q')).toBe(false);
    expect(write(editor)).toBe('abc');
  });

  it('typing recomputes the matches, clear removes them and the highlights', () => {
    const editor = read('abc');
    editor.commands.setSearch('b');
    expect(editor.view.dom.querySelectorAll('.search-match-current')).toHaveLength(1);
    editor.commands.insertContentAt(1, 'b');
    expect(state(editor).results).toHaveLength(2);
    editor.commands.searchClear();
    expect(state(editor).results).toHaveLength(0);
    expect(editor.view.dom.querySelectorAll('.search-match')).toHaveLength(0);
  });

  it('a search goes on in a loaded document', async () => {
    const { loadMarkdown } = await import('../../src/main/editor');
    const editor = read('un');
    editor.commands.setSearch('x');
    loadMarkdown(editor, 'x et x');
    expect(state(editor).term).toBe('x');
    expect(state(editor).results).toHaveLength(2);
  });
});
