import { describe, expect, test } from 'vitest';
import { html, makeEditor, read, readerHtml } from './editor-fixture';

const topTypes = (markdown: string): string[] => (read(markdown).getJSON().content ?? []).map((n) => n.type ?? '');

describe('reader: intermediate HTML of the program own rules', () => {
  test.each([
    ['[[Note]]', '<p><a href="Note.md" data-wikilink="true">Note</a></p>'],
    ['[[a b&c]]', '<p><a href="a b&amp;c.md" data-wikilink="true">a b&amp;c</a></p>'],
    ['[[a]](b)', '<p><a href="a.md" data-wikilink="true">a</a>(b)</p>'],
    ['[[]]', '<p>[[]]</p>'],
    ['[[a]b]]', '<p>[[a]b]]</p>'],
    ['[[a', '<p>[[a</p>'],
    ['x [^1] y', '<p>x <span class="footnote-ref" data-footnote-id="1">1</span> y</p>'],
    ['[^a"<b]', '<p><span class="footnote-ref" data-footnote-id="a&quot;&lt;b">a&quot;&lt;b</span></p>'],
    ['[^a](b)', '<p><span class="footnote-ref" data-footnote-id="a">a</span>(b)</p>'],
    ['[^a b]', '<p>[^a b]</p>'],
    ['[^1]: une *note*', '<div class="footnote-def" data-footnote-id="1">une <em>note</em></div>'],
    ['[^1]:\tx', '<div class="footnote-def" data-footnote-id="1">x</div>'],
    ['[^1]: ', '<div class="footnote-def" data-footnote-id="1"></div>'],
    ['x^2^', '<p>x<sup>2</sup></p>'],
    ['^a b^', '<p>^a b^</p>'],
    ['^a\\ b^', '<p><sup>a b</sup></p>'],
    ['H~2~O', '<p>H<sub>2</sub>O</p>'],
    ['~~x~~', '<p><s>x</s></p>'],
    ['<b>x</b>', '<p>&lt;b&gt;x&lt;/b&gt;</p>'],
  ])('%j', (markdown, expected) => {
    expect(readerHtml(markdown)).toBe(expected);
  });

  test('a definition line ends a paragraph and is never a link reference', () => {
    expect(readerHtml('texte\n[^a]: b\n\n[x][^a]')).toContain('<div class="footnote-def" data-footnote-id="a">b</div>');
    expect(readerHtml('texte\n[^a]: b')).toMatch(/^<p>texte<\/p><div class="footnote-def"/);
  });

  test('only the first line belongs to a definition', () => {
    expect(readerHtml('[^1]: a\nb')).toBe('<div class="footnote-def" data-footnote-id="1">a</div><p>b</p>');
  });
});

describe('reader: document', () => {
  test.each([
    ['[[Note]]', '<a rel="noopener noreferrer nofollow" class="wikilink" href="Note.md" data-wikilink="true">Note</a>'],
    ['x [^n1] y', '<span class="footnote-ref" data-footnote-id="n1">n1</span>'],
    ['[^n1]: def', '<div class="footnote-def" data-footnote-id="n1">def</div>'],
    ['x^2^ et H~2~O', 'x<sup>2</sup> et H<sub>2</sub>O'],
    ['voir notes.md', '<a rel="noopener noreferrer nofollow" href="http://notes.md">notes.md</a>'],
    ['www.exemple.fr', 'href="http://www.exemple.fr"'],
    ['a@b.fr', 'href="mailto:a@b.fr"'],
    ['`notes.md`', '<code>notes.md</code>'],
    ['[x](C:/x.md)', '<p>x</p>'],
    ['[x](./a.md)', 'href="./a.md"'],
    ['[[Note 1: plan]]', 'href="Note 1: plan.md"'],
    ['[[Projet: plan]]', '<p>Projet: plan</p>'],
    ['[x](javascript:alert(1))', '<p>[x](javascript:alert(1))</p>'],
    ['[x](a.md "titre")', '<a rel="noopener noreferrer nofollow" href="a.md" title="titre">x</a>'],
    ['[é](/à b)', '[é](/à b)'],
    ['[é](/à)', 'href="/%C3%A0"'],
    ['![i](a.png "t")', '<img src="a.png" alt="i" title="t">'],
    ['![d](data:image/png;base64,iVBO)', '<img src="data:image/png;base64,iVBO" alt="d">'],
    ['![d](data:image/svg+xml;base64,PHN2)', '<p>![d](data:image/svg+xml;base64,PHN2)</p>'],
    ['a  \nb', '<p>a<br>b</p>'],
    ['a\nb', '<p>a b</p>'],
    ['a   b', '<p>a b</p>'],
    ['```js extra\nx\n\n```', '<pre><code class="language-js">x\n</code></pre>'],
    ['&amp; &lt;', '<p>&amp; &lt;</p>'],
    ['"a" -- b', '<p>"a" -- b</p>'],
  ])('%j', (markdown, expected) => {
    expect(html(markdown)).toContain(expected);
  });

  test('images are lifted out of their paragraph', () => {
    expect(topTypes('a ![x](y.png) b')).toEqual(['paragraph', 'image', 'paragraph']);
  });

  // A paste of Markdown text takes the HTML path, in inline mode.
  test('pasted Markdown keeps images in headings and items, links without text and ordered items’ text', () => {
    const editor = makeEditor();
    const { view } = editor;
    const text = 'x\n\n# a ![b](b.png) c\n\n- [](e)\n  - f\n\n1. [ ] g\n\n- [![h](h.png)](u) i';
    const slice = view.someProp('clipboardTextParser', (parse) => parse.call(view, text, view.state.selection.$from, false, view));
    view.dispatch(view.state.tr.replaceSelection(slice!));
    const [, heading, bullets, ordered, badges] = editor.getJSON().content!;
    expect(heading.content!.map((n) => n.type)).toEqual(['text', 'inlineImage', 'text']);
    expect(bullets.content![0].content!.map((n) => n.type)).toEqual(['paragraph', 'bulletList']);
    expect(bullets.content![0].content![0].content![0]).toMatchObject({ type: 'emptyLink', attrs: { href: 'e' } });
    expect(ordered).toMatchObject({ type: 'orderedList', content: [{ content: [{ content: [{ text: '[ ] g' }] }] }] });
    expect(badges.content![0].content!.map((n) => n.type)).toEqual(['paragraph', 'image', 'paragraph']);
  });

  test('task lists: marker removed, checked for x and X', () => {
    const doc = read('- [ ] a\n- [x] b\n- [X] c').getJSON();
    const list = doc.content![0];
    expect(list.type).toBe('taskList');
    expect(list.content!.map((i) => i.attrs!.checked)).toEqual([false, true, true]);
    expect(JSON.stringify(list)).not.toContain('[x]');
  });

  test.each([
    ['- a\n- b', 'bulletList', true],
    ['- a\n\n- b', 'bulletList', false],
    ['- a\n  - b\n\n  - c', 'bulletList', false],
    ['1. a\n2. b', 'orderedList', true],
  ])('list %j is %s, tight=%s', (markdown, type, tight) => {
    const list = read(markdown).getJSON().content![0];
    expect(list.type).toBe(type);
    expect(list.attrs!.tight).toBe(tight);
  });

  test.each([
    ['0. a', 0],
    ['7. a', 7],
    ['3) a', 3],
  ])('ordered list %j starts at %d', (markdown, start) => {
    expect(read(markdown).getJSON().content![0].attrs!.start).toBe(start);
  });

  test('heading, quote, rule and table blocks', () => {
    expect(topTypes('# T\n\n> q\n\n---\n\n| a |\n| - |\n| 1 |')).toEqual(['heading', 'blockquote', 'horizontalRule', 'table']);
  });

  test('inline mode keeps the blanks and joins the block at the caret', () => {
    const editor = read('ab');
    editor.commands.setTextSelection(2);
    editor.commands.insertContent(' **x**  y ');
    expect(editor.getHTML()).toBe('<p>a <strong>x</strong>  y b</p>');
  });
});

describe('reader: rule order', () => {
  type Ruler = { __rules__: Array<{ name: string; enabled: boolean }> };
  const names = (ruler: unknown) => (ruler as Ruler).__rules__.filter((r) => r.enabled).map((r) => r.name);
  type Reader = { inline: { ruler: unknown }; block: { ruler: unknown }; core: { ruler: unknown } };

  test('inline, block and core rules, each added once after many loads', () => {
    const editor = read('a');
    for (let i = 0; i < 3; i++) read('- [ ] b', editor);
    const md = (editor.storage.markdown as { parser: { md: Reader } }).parser.md;
    expect(names(md.inline.ruler)).toEqual([
      'text', 'linkify', 'newline', 'escape', 'backticks', 'strikethrough', 'emphasis', 'sub', 'sup', 'wikilink',
      'footnote_ref', 'link', 'image', 'autolink', 'html_inline', 'entity',
    ]);
    expect(names(md.block.ruler)).toEqual([
      'table', 'code', 'fence', 'blockquote', 'hr', 'list', 'footnote_def', 'reference', 'html_block', 'heading', 'lheading',
      'paragraph',
    ]);
    const core = names(md.core.ruler);
    expect(core.slice(core.indexOf('inline'), core.indexOf('linkify') + 1)).toEqual([
      'inline', 'ordered-items-hidden', 'github-task-lists', 'ordered-items-shown', 'linkify',
    ]);
    expect(core.filter((n) => n === 'github-task-lists')).toHaveLength(1);
  });
});
