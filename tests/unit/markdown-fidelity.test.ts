// What a document says survives reading and saving: each text is read into the editor and
// written back as expected, and writing that text again gives it unchanged.
import { describe, expect, test } from 'vitest';
import type { JSONContent } from '@tiptap/core';
import { link, doc, fnDef, h, img, li, node, ol, p, quote, t, tasks, task, ul } from './doc-builders';
import { read, roundTrip, writeDoc } from './editor-fixture';

type Case = [name: string, input: string, written: string];
const same = (name: string, text: string): Case => [name, text, text];

// A line that opens with a mark, where the writer must first end the block before it or write
// the quote's prefix: every mark in every such place keeps its text, its line and its quote.
const openers: [mark: string, text: string][] = [
  ['bold', '**b**'],
  ['italic', '*b*'],
  ['bold and italic', '***b***'],
  ['italic around bold', '*b **c***'],
  ['strike', '~~b~~'],
  ['bold around strike', '**~~b~~**'],
  ['code', '`b`'],
  ['superscript', '^b^'],
  ['subscript', '~b~'],
  ['link', '[b](u)'],
  ['wikilink', '[[b]]'],
  ['footnote reference', '[^1]'],
];
const places: [place: string, text: (m: string) => string][] = [
  ['a second paragraph of a quote', (m) => `> a\n>\n> ${m} c`],
  ['a third paragraph of a quote', (m) => `> a\n>\n> b\n>\n> ${m} c`],
  ['a paragraph that is all the mark', (m) => `> a\n>\n> ${m}`],
  ['a second paragraph of a nested quote', (m) => `> > a\n> >\n> > ${m} c`],
  ['a nested quote after a paragraph', (m) => `> a\n>\n> > ${m} c`],
  ['a quote in a list item', (m) => `- > a\n  >\n  > ${m} c`],
  ['a quote after a paragraph of a list item', (m) => `- a\n\n  > a\n  >\n  > ${m} c`],
  ['a list item in a quote', (m) => `> - a\n>\n>   ${m} c`],
  ['an ordered item in a quote', (m) => `> 1. a\n>\n>    ${m} c`],
  ['a heading in a quote', (m) => `> # h\n>\n> ${m} c`],
  ['a code block in a quote', (m) => `> \`\`\`\n> x\n> \`\`\`\n>\n> ${m} c`],
  ['a rule in a quote', (m) => `> ---\n>\n> ${m} c`],
  ['a hard break in a quote', (m) => `> a\\\n> ${m} c`],
  ['a hard break in a nested quote', (m) => `> > a\\\n> > ${m} c`],
];
const withNote = (text: string): string => (text.includes('[^1]') ? `${text}\n\n[^1]: n` : text);

const cases: Record<string, Case[]> = {
  'soft breaks stay blanks after any inline element': [
    ['after a link', 'A [link](http://x.y)\nthen text.', 'A [link](http://x.y) then text.'],
    [
      'after every mark, a wikilink and a footnote reference',
      '**b**\nx *i*\ny `c`\nz ~~s~~\nw x^2^\nv H~2~O\nu [[Note]]\nt [^1]\ns',
      '**b** x *i* y `c` z ~~s~~ w x^2^ v H~2~O u [[Note]] t [^1] s',
    ],
    ['between two marked words', '*a*\n*b*', '*a* *b*'],
    ['in nested quotes', '> > *a*\n> > b', '> > *a* b'],
    ['in a list item', '- *a*\n  b', '- *a* b'],
  ],
  'bare addresses are saved as written': [
    same('file names, a web and a mail address', 'See notes.md and data.py, www.example.com and a@b.fr.'),
    same('a web address before a period', 'Voir https://exemple.fr/a_b.'),
    same('inside bold', '**www.exemple.fr**'),
    ['an angle-bracket address', '<https://exemple.fr/a>', 'https://exemple.fr/a'],
    same('an address that cannot be written bare keeps its brackets', '<https://exemple.fr/~moi>'),
    same('a link the user set', '[le site](https://exemple.fr) et [notes](notes.md)'),
    ['an address before an angle bracket', 'Apache <LICENSE or http://a.org/LICENSE-2.0> or', 'Apache &lt;LICENSE or <http://a.org/LICENSE-2.0>&gt; or'],
    ['a mail address between angle brackets', 'Antoine <<a@b.fr>>', 'Antoine &lt;[a@b.fr](mailto:a@b.fr)&gt;'],
    same('an address after a blank after an escape', 'a \\* www.exemple.fr'),
  ],
  'links around code and images': [
    same('code as a link text', '[`EventEmitter`](events.md#class)'),
    same('code inside a link text', 'see [the `x` call](a.md)'),
    same('a badge', '[![badge](x.svg)](http://x.test/y)'),
    same('a badge with a title', '[![b](x.svg "t")](https://e.fr)'),
    ['two badges on a line become two blocks', '[![a](a.svg)](u) [![b](b.svg)](v)', '[![a](a.svg)](u)\n\n[![b](b.svg)](v)'],
  ],
  'every block of a list item stays in it': [
    same('a code block first', '1. ```\n   code\n   ```'),
    same('a nested list first', '- - foo'),
    same('lists three deep', '1. - 2. foo'),
    same('a heading first', '- # Foo\n- ## Bar\n  baz'),
    same('a quote first', '- > q'),
    same('a code block first, three levels deep', '- a\n  - b\n    - ```js\n      x\n      ```'),
    same('in a quote', '> 1. ```\n>    x\n>    ```'),
    same('a nested list first, in a quote', '> - - foo'),
    ['a rule first', '- Foo\n- * * *', '- Foo\n- ___'],
    ['an indented code block first', '-\t\tfoo', '- ```\n    foo\n  ```'],
  ],
  'runs of underscores stay text': [
    same('around a word', 'a \\_\\_init\\_\\_.py b'),
    same('in bold, in a link, in a cell', '**\\_\\_a\\_\\_** [\\_\\_b\\_\\_](u)\n\n| \\_\\_c\\_\\_ |\n| --- |\n| d |'),
    ['inside a word', 'a__b___c', 'a\\_\\_b\\_\\_\\_c'],
    same('one inside a word needs no backslash', 'snake_case'),
  ],
  'table column alignment': [
    ['all four kinds', '| a | b | c | d |\n|:--|--:|:-:|---|\n| 1 | 2 | 3 | 4 |', '| a | b | c | d |\n| :-- | --: | :-: | --- |\n| 1 | 2 | 3 | 4 |'],
    ['with empty cells', '| a |  |\n|:-:|--:|\n| | x |', '| a |  |\n| :-: | --: |\n|  | x |'],
  ],
  'link titles': [
    same('a title', '[x](/u "title")'),
    same('quotes inside', '[x](/u "a \\"b\\"")'),
    ['single quotes around double quotes', `[x](/u 'say "hi"')`, '[x](/u "say \\"hi\\"")'],
    same('a backslash before punctuation', '[x](/u "a\\\\*b")'),
    ['from a reference definition', '[x][r]\n\n[r]: /u (t)', '[x](/u "t")'],
  ],
  'task lists keep their tightness': [
    same('tight', '- [ ] a\n- [x] b'),
    same('loose', '- [ ] a\n\n- [x] b'),
    same('tight in a quote', '> - [ ] a\n> - [x] b'),
    same('tight with a nested task list', '- [ ] a\n  - [x] b\n- [ ] c'),
  ],
  'lists in a row stay apart, a mixed list stays one': [
    ['two bullet lists', '- a\n- b\n+ c', '- a\n- b\n\n\n* c'],
    same('a list mixing task items and plain items', '- [ ] a\n- b\n- [x] c'),
    same('the same, nested', '- [ ] a\n  - b\n  - [ ] c\n  - d'),
    same('the same, loose', '- [ ] a\n\n- b'),
  ],
  'a table first in a quote or an item starts on its first line': [
    same('in a quote', '> | A |\n> | --- |\n> | b |'),
    same('in a quote in a quote', '> > | A |\n> > | --- |\n> > | b |'),
    same('in a bullet item, the list going on', '- | A |\n  | --- |\n  | b |\n- c'),
    same('in an ordered item', '1. | A |\n   | --- |\n   | b |'),
    same('in an item in a quote', '> - | A |\n>   | --- |\n>   | b |'),
  ],
  'a table after a paragraph keeps a list tight': [
    same('in a bullet item', '- a\n  | A | B |\n  | :-: | --- |\n  | \\| | c |\n- d'),
    same('in an ordered item in a quote', '> 1. a\n>    | A |\n>    | --- |'),
    same('a loose list stays loose', '- a\n\n  | A |\n  | --- |\n  | b |'),
  ],
  'a mark opening a line keeps its place after a block or a quote’s prefix': places.flatMap(([place, at]) =>
    openers.map(([mark, text]): Case => same(`${mark} after ${place}`, withNote(at(text)))),
  ),
};

describe.each(Object.entries(cases))('%s', (_group, rows) => {
  test.each(rows)('%s', (_name, input, written) => {
    expect(roundTrip(input)).toBe(written);
    expect(roundTrip(written)).toBe(written);
  });
});

// Texts whose document is read right, as written here, and written back as they read.
type Shaped = [name: string, input: string, shape: JSONContent, written: string];
const badge = (src: string, href: string | null) => node('image', { src, alt: src[0], title: null, href, linkTitle: null });
const inline = (src: string, title: string | null = null) => node('inlineImage', { src, alt: src[0], title });
const empty = node('paragraph');
const emptyLink = (href: string, title: string | null = null) => node('emptyLink', { href, title });
const shaped: Record<string, Shaped[]> = {
  'a link without text is kept': [
    ['before a nested list', '- [](e)\n  - b', doc(ul(true, li(p(emptyLink('e')), ul(true, li(p(t('b'))))))), '- [](e)\n  - b'],
    ['alone, with a title, to the document itself', '[](e "t")\n\n[]()', doc(p(emptyLink('e', 't')), p(emptyLink(''))), '[](e "t")\n\n[]()'],
    ['between words, under bold, after a link', 'a **[](e)** [x](u)[](v)', doc(p(t('a '), { ...emptyLink('e'), marks: [{ type: 'bold' }] }, t(' '), t('x', link('u')), emptyLink('v'))), 'a **[](e)** [x](u)[](v)'],
    ['after an escaped bang', 'a\\![](e)', doc(p(t('a!'), emptyLink('e'))), 'a\\![](e)'],
    ['in a heading and a cell', '# [](e) h\n\n| [](f) |\n| --- |\n| x |', doc(h(1, emptyLink('e'), t(' h')), node('table', undefined, [node('tableRow', undefined, [node('tableHeader', undefined, [p(emptyLink('f'))])]), node('tableRow', undefined, [node('tableCell', undefined, [p(t('x'))])])])), '# [](e) h\n\n| [](f) |\n| --- |\n| x |'],
    ['a target the link filter refuses leaves nothing, the list stays whole', '- [](C:/x)\n  - b', doc(ul(true, li(empty, ul(true, li(p(t('b'))))))), '- - b'],
    ['a link of blanks, the same', '- [ ](u)\n  - b', doc(ul(true, li(empty, ul(true, li(p(t('b'))))))), '- - b'],
  ],
  'an image inside a heading or a footnote stays in its text': [
    ['between words', '# a ![b](b.png) c', doc(h(1, t('a '), inline('b.png'), t(' c'))), '# a ![b](b.png) c'],
    ['first, then two more', '## ![g](g.png) h ![i](i.png)![j](j.png "t")', doc(h(2, inline('g.png'), t(' h '), inline('i.png'), inline('j.png', 't'))), '## ![g](g.png) h ![i](i.png)![j](j.png "t")'],
    [
      'linked, and under emphasis',
      '### [![k](k.png)](u) l *m ![n](n.png)*',
      doc(h(3, { ...inline('k.png'), marks: [{ type: 'link', attrs: { href: 'u' } }] }, t(' l '), t('m ', 'italic'), { ...inline('n.png'), marks: [{ type: 'italic' }] })),
      '### [![k](k.png)](u) l *m ![n](n.png)*',
    ],
    ['a heading in a list item', '- x\n  # ![a](a.png) b', doc(ul(true, li(p(t('x')), h(1, inline('a.png'), t(' b'))))), '- x\n  # ![a](a.png) b'],
    ['a footnote', '[^1]: voir ![b](b.png) ici', doc(fnDef('1', t('voir '), inline('b.png'), t(' ici'))), '[^1]: voir ![b](b.png) ici'],
    ['a paragraph is still split', 'a ![b](b.png) c', doc(p(t('a')), img('b.png', 'b'), p(t('c'))), 'a\n\n![b](b.png)\n\nc'],
  ],
  'a linked image opening an item stays in it, with the text after it': [
    ['a badge then text', '- [![a](a.png)](u) b', doc(ul(true, li(empty, badge('a.png', 'u'), p(t(' b'))))), '- [![a](a.png)](u) b'],
    ['among other items', '- x\n- [![a](a.png)](u) b\n- y', doc(ul(true, li(p(t('x'))), li(empty, badge('a.png', 'u'), p(t(' b'))), li(p(t('y'))))), '- x\n- [![a](a.png)](u) b\n- y'],
    ['a blank inside the link', '- [ ![a](a.png)](u) b', doc(ul(true, li(empty, badge('a.png', 'u'), p(t(' b'))))), '- [![a](a.png)](u) b'],
    ['under emphasis, before a nested list', '- **[![a](a.png)](u)**\n  - c', doc(ul(true, li(empty, badge('a.png', 'u'), ul(true, li(p(t('c'))))))), '- [![a](a.png)](u)\n  - c'],
    ['text on the next line', '- ![a](a.png)\n  b', doc(ul(true, li(empty, badge('a.png', null), p(t(' b'))))), '- ![a](a.png) b'],
    ['in a quote', '> - ![a](a.png) b *c*', doc(quote(ul(true, li(empty, badge('a.png', null), p(t(' b '), t('c', 'italic')))))), '> - ![a](a.png) b *c*'],
    ['in table cells', '| [![e](e.png)](v) t | x ![c](c.png) y |\n| --- | --- |', doc(node('table', undefined, [node('tableRow', undefined, [node('tableHeader', undefined, [badge('e.png', 'v'), p(t(' t'))]), node('tableHeader', undefined, [p(t('x')), badge('c.png', null), p(t(' y'))])])])), '| [![e](e.png)](v) t | x ![c](c.png) y |\n| --- | --- |'],
    ['in a loose list', '1. [![a](a.png)](u) b\n\n2. c', doc(ol(1, false, li(empty, badge('a.png', 'u'), p(t('b'))), li(p(t('c'))))), '1. [![a](a.png)](u)\n\n   b\n\n2. c'],
  ],
  'a quote keeps a paragraph that opens with a mark': [
    ['bold', '> a\n>\n> **b** c', doc(quote(p(t('a')), p(t('b', 'bold'), t(' c')))), '> a\n>\n> **b** c'],
    ['italic, after a hard break', '> a\\\n> *b* c', doc(quote(p(t('a'), node('hardBreak'), t('b', 'italic'), t(' c')))), '> a\\\n> *b* c'],
    ['superscript, in a quote in a quote', '> > a\n> >\n> > ^b^', doc(quote(quote(p(t('a')), p(t('b', 'superscript'))))), '> > a\n> >\n> > ^b^'],
  ],
  'an ordered item opening with a checkbox’s text keeps it as text': [
    ['unchecked', '1. [ ] a', doc(ol(1, true, li(p(t('[ ] a'))))), '1. [ ] a'],
    ['checked, in a list that goes on', '1. [x] a\n2. [X] b\n3. c', doc(ol(1, true, li(p(t('[x] a'))), li(p(t('[X] b'))), li(p(t('c'))))), '1. [x] a\n2. [X] b\n3. c'],
    ['in a quote, with a task list inside', '> 3) [ ] a\n>    - [ ] b', doc(quote(ol(3, true, li(p(t('[ ] a')), tasks(task(false, p(t('b')))))))), '> 3. [ ] a\n>    - [ ] b'],
    ['a bullet item’s text stays escaped', '- \\[ \\] a', doc(ul(true, li(p(t('[ ] a'))))), '- \\[ \\] a'],
    ['brackets under a mark stay escaped', '1. *[ ] a*', doc(ol(1, true, li(p(t('[ ] a', 'italic'))))), '1. *\\[ \\] a*'],
  ],
};

describe.each(Object.entries(shaped))('%s', (_group, rows) => {
  test.each(rows)('%s', (_name, input, shape, written) => {
    expect(read(input).getJSON()).toMatchObject(shape);
    expect(roundTrip(input)).toBe(written);
    expect(read(written).getJSON()).toMatchObject(shape);
    expect(roundTrip(written)).toBe(written);
  });
});

describe('the document behind the written forms', () => {
  test('a link around an image keeps its target on the image, checked by the link filter', () => {
    const image = read('[![b](x.svg)](https://e.fr)').getJSON().content![0];
    expect(image).toMatchObject({ type: 'image', attrs: { src: 'x.svg', href: 'https://e.fr' } });
    expect(read('[![b](x.svg)](C:/x)').getJSON().content![0].attrs!.href).toBeNull();
  });

  test('a code span can carry a link but no other formatting', () => {
    const [text] = read('[**`x`**](u)').getJSON().content![0].content!;
    expect(text.marks!.map((m) => m.type).sort()).toEqual(['code', 'link']);
  });

  test('an image the editor made with a link target', () => {
    expect(writeDoc(doc({ ...img('a.png', 'a'), attrs: { src: 'a.png', alt: 'a', title: null, href: 'https://e.fr' } }))).toBe(
      '[![a](a.png)](https://e.fr)',
    );
  });

  test('a link with a title made in the editor', () => {
    expect(writeDoc(doc(p(t('x', { type: 'link', attrs: { href: '/u', title: 'le "t"' } }))))).toBe('[x](/u "le \\"t\\"")');
    expect(writeDoc(doc(p(t('x', link('/u')))))).toBe('[x](/u)');
  });

  test('a task list made in the editor is tight, one read loose stays loose', () => {
    expect(writeDoc(doc(tasks(task(false, p(t('a'))), task(true, p(t('b'))))))).toBe('- [ ] a\n- [x] b');
    expect(read('- [ ] a\n\n- [ ] b').getJSON().content![0].attrs!.tight).toBe(false);
    expect(writeDoc(doc(node('taskList', { tight: false }, [task(false, p(t('a')))]), ul(true, li(p(t('b'))))))).toBe('- [ ] a\n\n- b');
  });

  test('a tight list whose item needs a blank line inside is written loose', () => {
    expect(writeDoc(doc(ul(true, li(p(t('a')), p(t('b'))), li(p(t('c'))))))).toBe('- a\n\n  b\n\n- c');
  });
});
