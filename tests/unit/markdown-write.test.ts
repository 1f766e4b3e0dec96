import { describe, expect, test } from 'vitest';
import type { JSONContent } from '@tiptap/core';
import {
  br, code, doc, fnDef, fnRef, h, hr, img, li, link, node, ol, p, quote, t, table, task, tasks, td, tdSpan, th, tr, ul, wiki,
} from './doc-builders';
import { read, write, writeDoc } from './editor-fixture';

const cases = (rows: Array<[string, JSONContent, string]>) => rows;

describe('writer: blocks', () => {
  test.each(
    cases([
      ['empty document', doc(), ''],
      ['one empty paragraph', doc(p()), ''],
      ['paragraphs, no final line break', doc(p(t('a')), p(t('b'))), 'a\n\nb'],
      ['an empty paragraph adds no blank line', doc(p(t('a')), p(), p(t('b'))), 'a\n\nb'],
      ['headings', doc(h(1, t('T')), h(6, t('x #'))), '# T\n\n###### x \\#'],
      ['blockquote', doc(quote(p(t('a')), p(t('b')))), '> a\n>\n> b'],
      ['horizontal rule', doc(p(t('a')), hr(), p(t('b'))), 'a\n\n---\n\nb'],
      ['code block with language', doc(code('x = 1', 'js')), '```js\nx = 1\n```'],
      ['code block ending with a line break keeps it', doc(code('x\n')), '```\nx\n\n```'],
      ['empty code block', doc(code('')), '```\n```'],
      ['fence longer than a run of three', doc(code('a\n```\nb')), '````\na\n```\nb\n````'],
      ['fence longer than the longest run', doc(code('`````\n```')), '``````\n`````\n```\n``````'],
      ['two backticks need no longer fence', doc(code('``')), '```\n``\n```'],
      ['image block then heading', doc(img('y.png', 'x'), h(2, t('H'))), '![x](y.png)\n\n## H'],
      ['image with title and parentheses', doc(img('a(1).png', 'a*b', 'le "t"')), '![a\\*b](a\\(1\\).png "le \\"t\\"")'],
      ['image source with a blank', doc(img('mes images/a b.png', 'x')), '![x](<mes images/a b.png>)'],
      ['data image', doc(img('data:image/png;base64,iVBORw0KGgo=', 'd')), '![d](data:image/png;base64,iVBORw0KGgo=)'],
      ['footnote definition', doc(fnDef('1', t('une '), t('note', 'bold'))), '[^1]: une **note**'],
      ['empty footnote definition', doc(fnDef('x')), '[^x]: '],
      ['code block in a quote', doc(quote(code('a\nb'))), '> ```\n> a\n> b\n> ```'],
    ]),
  )('%s', (_name, content, expected) => {
    expect(writeDoc(content)).toBe(expected);
  });
});

describe('writer: images in text and links without text, as the editor makes them', () => {
  const inline = (src: string, alt: string, title: string | null = null) => node('inlineImage', { src, alt, title });
  const empty = (href: string, title: string | null = null) => node('emptyLink', { href, title });
  test.each(
    cases([
      ['an image in a heading', doc(h(2, t('a '), inline('b (1).png', 'b*'), t(' c'))), '## a ![b\\*](<b (1).png>) c'],
      ['a linked image in a footnote, with a title', doc(fnDef('n', { ...inline('i.png', 'i', 't'), marks: [{ type: 'link', attrs: { href: 'u' } }] })), '[^n]: [![i](i.png "t")](u)'],
      ['a link without text, with a title', doc(p(t('a '), empty('b c', 'le "t"'))), 'a [](<b c> "le \\"t\\"")'],
      ['a bang before one is not an image', doc(p(t('a!'), empty('e'))), 'a\\![](e)'],
      ['text after an image in a tight item, on the next line', doc(ul(true, li(p(), img('a.png', 'a'), p(t('b'))))), '- ![a](a.png)\n  b'],
      ['text after an image in an ordered item, on its line', doc(ol(1, true, li(p(), img('a.png', 'a'), p(t(' b'))))), '1. ![a](a.png) b'],
      ['an ordered item’s checkbox text', doc(ol(9, true, li(p(t('[x] a'))), li(p(t('[ ]'))))), ' 9. [x] a\n10. \\[ \\]'],
    ]),
  )('%s', (_name, content, expected) => {
    expect(writeDoc(content)).toBe(expected);
  });
});

describe('writer: lists', () => {
  const items = (n: number) => Array.from({ length: n }, (_, i) => li(p(t(String.fromCharCode(97 + i)))));
  test.each(
    cases([
      ['tight bullet list', doc(ul(true, ...items(2))), '- a\n- b'],
      ['loose bullet list', doc(ul(false, ...items(2))), '- a\n\n- b'],
      ['task list made in the editor is tight', doc(tasks(task(false, p(t('a'))), task(true, p(t('b'))))), '- [ ] a\n- [x] b'],
      ['loose task list', doc(node('taskList', { tight: false }, [task(false, p(t('a'))), task(true, p(t('b')))])), '- [ ] a\n\n- [x] b'],
      ['ordered list from 3', doc(ol(3, true, ...items(2))), '3. a\n4. b'],
      ['ordered list from 0 writes from 1', doc(ol(0, true, ...items(2))), '1. a\n2. b'],
      [
        'eleven items right-aligned',
        doc(ol(1, true, ...items(11))),
        ' 1. a\n 2. b\n 3. c\n 4. d\n 5. e\n 6. f\n 7. g\n 8. h\n 9. i\n10. j\n11. k',
      ],
      ['further lines indented to the number width', doc(ol(9, false, li(p(t('a')), p(t('b'))), li(p(t('c'))))), ' 9. a\n\n    b\n\n10. c'],
      ['nested list in a tight item', doc(ul(true, li(p(t('a')), ul(true, li(p(t('b'))))))), '- a\n  - b'],
      ['further paragraph in a tight item', doc(ul(true, li(p(t('a')), p(t('b'))))), '- a\n\n  b'],
      ['bullet lists in a row alternate markers', doc(ul(true, ...items(1)), ul(true, ...items(1))), '- a\n\n\n* a'],
      ['a task list after a bullet list continues it', doc(ul(true, ...items(1)), ul(true, ...items(1)), tasks(task(false, p(t('b'))))), '- a\n\n\n* a\n* [ ] b'],
      ['ordered lists in a row alternate delimiters', doc(ol(1, true, ...items(1)), ol(1, true, ...items(1)), ol(1, true, ...items(1))), '1. a\n\n\n1) a\n\n\n1. a'],
      ['nested task list', doc(tasks(task(false, p(t('a')), tasks(task(true, p(t('b'))))))), '- [ ] a\n  - [x] b'],
    ]),
  )('%s', (_name, content, expected) => {
    expect(writeDoc(content)).toBe(expected);
  });
});

describe('writer: inline content and escapes', () => {
  test.each(
    cases([
      ['marks', doc(p(t('b', 'bold'), t(' '), t('i', 'italic'), t(' '), t('s', 'strike'), t(' '), t('c', 'code'))), '**b** *i* ~~s~~ `c`'],
      ['superscript and subscript', doc(p(t('x'), t('2', 'superscript'), t(' H'), t('2', 'subscript'), t('O'))), 'x^2^ H~2~O'],
      ['sup and sub combined', doc(p(t('a', 'superscript', 'subscript'))), '^~a~^'],
      ['code span with backticks', doc(p(t('a`b', 'code'))), '`` a`b ``'],
      ['code span with a run of two', doc(p(t('``', 'code'))), '``` `` ```'],
      ['hard break', doc(p(t('a'), br(), t('b'))), 'a\\\nb'],
      ['trailing hard breaks write nothing', doc(p(t('a'), br(), br())), 'a'],
      ['hard break in a quote', doc(quote(p(t('a'), br(), t('b')))), '> a\\\n> b'],
      ['hard break in a heading becomes a blank', doc(h(2, t('a'), br(), t('b'))), '## a b'],
      ['footnote reference', doc(p(t('x'), fnRef('n_1'))), 'x[^n_1]'],
      ['angle brackets', doc(p(t('a <b> & c'))), 'a &lt;b&gt; & c'],
      ['backslash escapes', doc(p(t('a*b_c d_ `x` [y] \\ ~z~'))), 'a\\*b_c d\\_ \\`x\\` \\[y\\] \\\\ \\~z\\~'],
      ['caret as is', doc(p(t('a^b^c'))), 'a^b^c'],
      ['other punctuation as is', doc(p(t('a | # = + ) ! b'))), 'a | # = + ) ! b'],
      ['leading dash', doc(p(t('- a'))), '\\- a'],
      ['leading plus and blank', doc(p(t('+ a'))), '\\+ a'],
      ['leading plus alone stays', doc(p(t('+a'))), '+a'],
      ['leading hashes', doc(p(t('## a'))), '\\## a'],
      ['leading hash at end', doc(p(t('#'))), '\\#'],
      ['seven hashes stay', doc(p(t('####### a'))), '####### a'],
      ['leading number and dot', doc(p(t('12. a'))), '12\\. a'],
      ['heading text not escaped at start', doc(h(2, t('- a'))), '## - a'],
      ['leading dash in a list item', doc(ul(true, li(p(t('-a'))))), '- \\-a'],
    ]),
  )('%s', (_name, content, expected) => {
    expect(writeDoc(content)).toBe(expected);
  });
});

describe('writer: links and wikilinks', () => {
  test.each(
    cases([
      ['inline link', doc(p(t('le site', link('https://exemple.fr/a(b)"c')))), '[le site](https://exemple.fr/a\\(b\\)\\"c)'],
      ['autolink', doc(p(t('https://exemple.fr/~a_b', link('https://exemple.fr/~a_b')))), '<https://exemple.fr/~a_b>'],
      ['autolink needs exactly the target as text', doc(p(t('exemple', link('https://exemple.fr')))), '[exemple](https://exemple.fr)'],
      ['a bare address with another mark stays bare', doc(p(t('https://e.fr', 'bold', link('https://e.fr')))), '**https://e.fr**'],
      ['an address link in code keeps its markup', doc(p(t('https://e.fr', 'code', link('https://e.fr')))), '[`https://e.fr`](https://e.fr)'],
      ['no autolink without a scheme', doc(p(t('a.md', link('a.md')))), '[a.md](a.md)'],
      ['target with a blank', doc(p(t('doc', link('mes notes/a b.md')))), '[doc](<mes notes/a b.md>)'],
      ['target with a control character', doc(p(t('doc', link('a\tb')))), '[doc](<a%09b>)'],
      ['target with angle brackets', doc(p(t('doc', link('a<b>')))), '[doc](<a\\<b\\>>)'],
      ['wikilink verbatim', doc(p(t('_brouillon', wiki('_brouillon')))), '[[_brouillon]]'],
      ['bang before a wikilink', doc(p(t('!'), t('Note', wiki('Note')))), '\\![[Note]]'],
      ['bang before a link', doc(p(t('a!'), t('x', link('y')))), 'a\\![x](y)'],
      ['link over marked pieces', doc(p(t('a', link('u')), t('b', 'bold', link('u')))), '[a**b**](u)'],
      ['bold wikilink: delimiters outside the brackets', doc(p(t('voir '), t('Note', 'bold', wiki('Note')), t(' ici'))), 'voir **[[Note]]** ici'],
      ['wikilink inside a longer bold run', doc(p(t('x ', 'bold'), t('a', 'bold', 'italic', wiki('a')), t(' y', 'bold'))), '**x *[[a]]* y**'],
    ]),
  )('%s', (_name, content, expected) => {
    expect(writeDoc(content)).toBe(expected);
  });
});

describe('writer: delimiter placement', () => {
  test.each(
    cases([
      ['blank at the end goes outside', doc(p(t('a ', 'bold'), t('b'))), '**a** b'],
      ['blank at the start goes outside', doc(p(t('a'), t(' b', 'italic'))), 'a *b*'],
      ['strike expels blanks', doc(p(t(' s ', 'strike'), t('x'))), ' ~~s~~ x'],
      ['opener moved right over punctuation', doc(p(t('x'), t('(a)', 'bold'))), 'x(**a)**'],
      ['closer moved left at the very start of the text', doc(p(t('(a)', 'bold'), t('x'))), '**(a**)x'],
      ['italic at the very start', doc(p(t('a.', 'italic'), t('b'))), '*a*.b'],
      ['a mark that continues stays open', doc(p(t('a', 'bold'), t('b', 'bold', 'italic'), t('c', 'bold'))), '**a*b*c**'],
      ['nested in another order', doc(p(t('a', 'italic', 'bold'), t('b', 'bold'))), '***a*b**'],
      ['superscript blanks outside', doc(p(t('x'), t('2 ', 'superscript'), t('y'))), 'x^2^ y'],
    ]),
  )('%s', (_name, content, expected) => {
    expect(writeDoc(content)).toBe(expected);
  });
});

// A selection made bold from a line's end marks the hard break too: the mark opens after it,
// on the next line, behind that line's prefix.
describe('writer: a mark that starts on a hard break', () => {
  const marked = (mark: string): JSONContent => ({ ...br(), marks: [{ type: mark }] });
  test.each(
    cases([
      ['in a quote', doc(quote(p(t('a'), marked('bold'), t('b', 'bold')))), '> a\\\n> **b**'],
      ['in a quote in a quote', doc(quote(quote(p(t('a'), marked('italic'), t('b c', 'italic'))))), '> > a\\\n> > *b c*'],
      ['in a list item in a quote', doc(quote(ul(true, li(p(t('a'), marked('strike'), t('b', 'strike')))))), '> - a\\\n>   ~~b~~'],
      ['in a list item', doc(ul(true, li(p(t('a'), marked('bold'), t('b', 'bold'))))), '- a\\\n  **b**'],
      ['outside any block', doc(p(t('a'), marked('superscript'), t('b', 'superscript'))), 'a\\\n^b^'],
    ]),
  )('%s', (_name, content, expected) => {
    expect(writeDoc(content)).toBe(expected);
    const unmarked = JSON.parse(JSON.stringify(content).replace(/"type":"hardBreak","marks":\[[^\]]*\]/g, '"type":"hardBreak"'));
    expect(read(expected).getJSON()).toEqual(unmarked);
  });

  test('a mark over the text on both sides stays one', () => {
    const content = doc(quote(p(t('a', 'bold'), { ...br(), marks: [{ type: 'bold' }] }, t('b', 'bold'))));
    expect(writeDoc(content)).toBe('> **a\\\n> b**');
    expect(read('> **a\\\n> b**').getJSON()).toEqual(content);
  });
});

describe('writer: tables', () => {
  test.each(
    cases([
      ['simple table', doc(table(tr(th(p(t('A'))), th(p(t('B')))), tr(td(p(t('1'))), td(p(t('2')))))), '| A | B |\n| --- | --- |\n| 1 | 2 |'],
      ['empty cell', doc(table(tr(th(p(t('A'))), th(p())), tr(td(p(t(' '))), td(p(t('2')))))), '| A |  |\n| --- | --- |\n|  | 2 |'],
      ['pipe in text and code', doc(table(tr(th(p(t('a|b'))), th(p(t('c|d', 'code')))))), '| a\\|b | `c\\|d` |\n| --- | --- |'],
      ['pipe in a link target', doc(table(tr(th(p(t('x', link('a|b.md'))))))), '| [x](a\\|b.md) |\n| --- |'],
      ['first row not headers', doc(table(tr(td(p(t('a'))), td(p(t('b')))), tr(td(p(t('c'))), td(p(t('d')))))), '| a | b |\n| --- | --- |\n| c | d |'],
      ['header cell in a body row', doc(table(tr(th(p(t('A')))), tr(th(p(t('B')))))), '| A |\n| --- |\n| B |'],
      ['cell with two blocks', doc(table(tr(th(p(t('a')), p(t('b'))), th(p(t('c')))))), '| a b | c |\n| --- | --- |'],
      ['cell with a list', doc(table(tr(th(ul(true, li(p(t('x'))), li(p(t('y')))))))), '| x y |\n| --- |'],
      ['cell with a code block', doc(table(tr(th(code('a\nb'))))), '| a b |\n| --- |'],
      ['hard break in a cell', doc(table(tr(th(p(t('a'), br(), t('b')))))), '| a b |\n| --- |'],
      [
        'merged cells keep the grid',
        doc(
          table(
            tr(node('tableHeader', { colspan: 2 }, [p(t('AB'))]), th(p(t('C')))),
            tr(tdSpan({ rowspan: 2 }, p(t('x'))), td(p(t('y'))), td(p(t('z')))),
            tr(td(p(t('u'))), td(p(t('v')))),
          ),
        ),
        '| AB |  | C |\n| --- | --- | --- |\n| x | y | z |\n|  | u | v |',
      ],
      ['table in a list item', doc(ul(true, li(p(t('a')), table(tr(th(p(t('A')))))))), '- a\n  | A |\n  | --- |'],
    ]),
  )('%s', (_name, content, expected) => {
    expect(writeDoc(content)).toBe(expected);
  });

  test('a table that is not simple keeps its cell texts, rows and columns on a re-read', () => {
    const merged = doc(
      table(
        tr(node('tableHeader', { colspan: 2 }, [p(t('AB'))]), th(p(t('C')))),
        tr(tdSpan({ rowspan: 2 }, p(t('x')), p(t('x2'))), td(p(t('y'), br(), t('y2'))), td(p(t('z')))),
        tr(td(p(t('u'))), td(p(t('v')))),
      ),
    );
    const again = read(writeDoc(merged));
    const rows = again.getJSON().content![0].content!;
    expect(rows).toHaveLength(3);
    const texts = rows.map((row) => row.content!.map((cell) => (cell.content ?? []).map((b) => (b.content ?? []).map((i) => i.text).join('')).join('')));
    expect(texts).toEqual([['AB', '', 'C'], ['x x2', 'y y2', 'z'], ['', 'u', 'v']]);
    expect(write(again)).toBe(writeDoc(merged));
  });
});
