import { describe, expect, test } from 'vitest';
import type { JSONContent } from '@tiptap/core';
import { br, code, doc, h, li, p, quote, t, task, tasks, ul, wiki } from './doc-builders';
import { read, roundTrip, write, writeDoc } from './editor-fixture';

const json = (markdown: string): JSONContent => read(markdown).getJSON();
const reread = (content: JSONContent): JSONContent => json(writeDoc(content));

describe('a document written and read again is the same document', () => {
  test.each([
    ['heading and paragraph', '# Titre\n\nUn *texte* **gras** ~~barré~~ `code`'],
    ['wikilink', 'Voir [[Note]] et [[_brouillon]]'],
    ['wikilink with blanks', '[[Mon plan 2]]'],
    ['bold and italic wikilinks', 'voir **[[Note]]** et *[[Autre]]*'],
    ['superscript and subscript', 'x^2^ et H~2~O'],
    ['footnotes', 'Texte[^1] suite.\n\n[^1]: La *note*'],
    ['tight and loose lists', '- a\n- b\n\n1. x\n\n2. y'],
    ['task list', '- [ ] a\n\n- [x] b'],
    ['nested lists', '- a\n  - b\n    1. c'],
    ['quote with a list', '> q\n>\n> - a\n> - b'],
    ['code block with a fence inside', '````md\n```\nx\n```\n````'],
    ['table with a pipe', '| A | B |\n| --- | --- |\n| a\\|b | `c\\|d` |'],
    ['autolink with a tilde', '<https://exemple.fr/~moi>'],
    ['image then heading', '![x](y.png)\n\n## Après'],
    ['data image', '![d](data:image/gif;base64,R0lGODlhAQABAAAAACw=)'],
    ['link with an encoded target', '[doc](mes%20notes/a%20b.md)'],
    ['escapes', '\\*pas\\* \\_gras\\_ \\[x\\] \\~y\\~ &lt;b&gt; - a'],
    ['leading escapes', '\\- a\n\n\\## b\n\n1\\. c'],
    ['hard break', 'a\\\nb'],
    ['eleven items', Array.from({ length: 11 }, (_, i) => `${String(i + 1).padStart(2)}. x`).join('\n')],
    ['rule', 'a\n\n---\n\nb'],
    ['bang before a link', 'a\\![x](y.md)'],
  ])('%s', (_name, markdown) => {
    expect(roundTrip(markdown)).toBe(markdown);
    expect(roundTrip(roundTrip(markdown))).toBe(markdown);
  });

  test('a paragraph around an image becomes three blocks', () => {
    expect(roundTrip('a ![x](y.png) b')).toBe('a\n\n![x](y.png)\n\nb');
  });
});

describe('what a re-read now keeps', () => {
  test.each([
    ['two bullet lists', doc(ul(true, li(p(t('a')))), ul(true, li(p(t('b')))))],
    ['two task lists', doc(tasks(task(false, p(t('a')))), tasks(task(false, p(t('b')))))],
    ['a bullet list then a task list', doc(ul(true, li(p(t('a')))), tasks(task(true, p(t('b')))))],
  ])('%s in a row come back as they were', (_name, content) => {
    expect(reread(content)).toEqual(json(writeDoc(content)));
    expect(reread(content).content).toHaveLength(2);
  });

  test('a heading ending with a blank and hashes keeps them', () => {
    expect(writeDoc(doc(h(2, t('titre ##'))))).toBe('## titre \\##');
    expect(reread(doc(h(2, t('titre ##'))))).toEqual(doc(h(2, t('titre ##'))));
  });

  test('text that spells a character reference keeps it', () => {
    expect(writeDoc(doc(p(t('&amp; &#233; a&b &x'))))).toBe('\\&amp; \\&#233; a&b &x');
    expect(read(writeDoc(doc(p(t('&amp; &#233;'))))).getText()).toBe('&amp; &#233;');
  });

  test('a code block keeps its trailing line breaks', () => {
    expect(reread(doc(code('x\n\n'))).content![0].content![0].text).toBe('x\n\n');
    expect(reread(doc(quote(code('x\n')))).content![0].content![0].content![0].text).toBe('x\n');
  });
});

describe('what a re-read loses', () => {

  test('a tight list whose item holds a further paragraph comes back loose', () => {
    expect(reread(doc(ul(true, li(p(t('a')), p(t('b')))))).content![0].attrs!.tight).toBe(false);
  });

  test('an empty task item comes back as a bullet item "[ ]"', () => {
    const written = writeDoc(doc(tasks(task(false, p()))));
    expect(written).toBe('- [ ] ');
    const again = json(written).content![0];
    expect(again.type).toBe('bulletList');
    expect(again.content![0].content![0].content![0].text).toBe('[ ]');
  });

  test('superscript holding a blank comes back as plain text', () => {
    const written = writeDoc(doc(p(t('a b', 'superscript'))));
    expect(written).toBe('^a b^');
    expect(read(written).getHTML()).toBe('<p>^a b^</p>');
  });

  test('carets in plain text come back as superscript; a tilde keeps its meaning', () => {
    expect(writeDoc(doc(p(t('a^b^c'))))).toBe('a^b^c');
    expect(read('a^b^c').getHTML()).toBe('<p>a<sup>b</sup>c</p>');
    expect(read(writeDoc(doc(p(t('a~b~c'))))).getHTML()).toBe('<p>a~b~c</p>');
  });


  test('a wikilink target is rebuilt from its text', () => {
    const edited = doc(p({ type: 'text', text: 'Nouveau', marks: [{ type: 'link', attrs: { href: 'Ancien.md', 'data-wikilink': 'true' } }] }));
    expect(JSON.stringify(reread(edited))).toContain('"href":"Nouveau.md"');
    expect(read(writeDoc(doc(p(t('a]b', wiki('a]b')))))).getHTML()).toBe('<p>[[a]b]]</p>');
    expect(read(writeDoc(doc(p(t('Projet: plan', wiki('Projet: plan')))))).getHTML()).toBe('<p>Projet: plan</p>');
  });


  test.each([
    ['1) a', 'orderedList'],
    ['    x', 'codeBlock'],
  ])('a paragraph written %j comes back as %s', (text, type) => {
    expect(json(writeDoc(doc(p(t(text))))).content![0].type).toBe(type);
  });

  test('a paragraph starting with a footnote reference and ":" comes back as a definition', () => {
    const content = doc(p({ type: 'footnoteReference', attrs: { label: '1' } }, t(': x')));
    expect(json(writeDoc(content)).content![0].type).toBe('footnoteDefinition');
  });

  test('addresses in text', () => {
    expect(read(writeDoc(doc(p(t('notes.md'))))).getHTML()).toContain('href="http://notes.md"');
  });

  test('a link whose target holds a blank survives, its target percent-encoded', () => {
    const written = writeDoc(doc(p(t('doc', { type: 'link', attrs: { href: 'mes notes/a b.md' } }))));
    expect(written).toBe('[doc](<mes notes/a b.md>)');
    expect(read(written).getHTML()).toContain('href="mes%20notes/a%20b.md"');
  });

  test('a hard break at the end of a block is dropped', () => {
    expect(writeDoc(doc(p(t('a'), br())))).toBe('a');
  });
});

describe('a file written elsewhere is normalised once, then stays stable', () => {
  test.each([
    ['setext heading', 'Titre\n=====', '# Titre'],
    ['closing hashes', '## Titre ##', '## Titre'],
    ['star bullets', '* a\n* b', '- a\n- b'],
    ['plus bullets', '+ a\n+ b', '- a\n- b'],
    ['parenthesis delimiter', '1) a\n2) b', '1. a\n2. b'],
    ['star and underscore rules', '***\n\n___', '---\n\n---'],
    ['indented code', '    x = 1', '```\nx = 1\n```'],
    ['tilde fence', '~~~py\nx\n~~~', '```py\nx\n```'],
    ['underscore emphasis', '__a__ _b_', '**a** *b*'],
    ['two-blank hard break', 'a  \nb', 'a\\\nb'],
    ['capital X task', '- [X] a', '- [x] a'],
    ['list numbers become consecutive', '3. a\n3. b\n9. c', '3. a\n4. b\n5. c'],
    ['character references', '&eacute; &#233; &copy;', 'é é ©'],
    ['raw HTML', '<b>x</b>', '&lt;b&gt;x&lt;/b&gt;'],
    ['reference link', '[x][r]\n\n[r]: https://e.fr "t"', '[x](https://e.fr "t")'],
    ['a target with a blank stays text', '[x](/a b)', '\\[x\\](/a b)'],
    ['encoded target', '[x](/é)', '[x](/%C3%A9)'],
    ['soft breaks and blanks', 'a\nb   c', 'a b c'],
    ['definition continuation lines', '[^1]: a\nb', '[^1]: a\n\nb'],
  ])('%s', (_name, foreign, expected) => {
    const once = roundTrip(foreign);
    expect(once).toBe(expected);
    expect(roundTrip(once)).toBe(once);
  });
});

describe('a large mixed document', () => {
  test('is stable after its first reading', () => {
    const source = [
      '# Rapport',
      'Intro avec [[Lien]], x^2^, H~2~O, une note[^a] et https://exemple.fr.',
      '[^a]: La note.',
      '- [ ] tâche',
      '- [x] faite',
      '> cité\n> encore',
      '| A | B |\n|:--|--:|\n| 1 | 2 |',
      '```ts\nconst a = `x`;\n```',
      '1. un\n2. deux\n   - sous',
      '![img](a.png "t")',
      '***',
    ].join('\n\n');
    const once = roundTrip(source);
    expect(roundTrip(once)).toBe(once);
    expect(write(read(once))).toBe(once);
  });
});
