// Outline extraction and rows, statistics figures, slide cutting.
import { describe, expect, it } from 'vitest';
import { activeHeadingIndex, createOutline, headingEntries, headingSig, visibleRows } from '../../src/outline';
import { buildSlides, slideRenderer } from '../../src/presentation';
import { computeStats, countWords, createStats, readingMinutes } from '../../src/stats';
import { br, code, doc, fnRef, h, img, li, link, p, quote, t, table, td, tr, ul, wiki } from './doc-builders';
import { makeEditor, read } from './editor-fixture';

const entries = (markdown: string) => headingEntries(read(markdown).state.doc);

describe('outline', () => {
  it('lists headings at every depth, trimmed, an empty one as "(sans titre)"', () => {
    const editor = makeEditor();
    editor.commands.setContent(
      doc(h(1, t('  A  ')), quote(h(2, t('B'))), ul(true, li(p(t('x')), h(3, t('C')))), table(tr(td(h(4, t('D'))))), h(2)),
      false,
    );
    expect(headingEntries(editor.state.doc)).toEqual([
      { level: 1, text: 'A' },
      { level: 2, text: 'B' },
      { level: 3, text: 'C' },
      { level: 4, text: 'D' },
      { level: 2, text: '(sans titre)' },
    ]);
    expect(headingSig({ level: 2, text: '(sans titre)' })).toBe('2(sans titre)');
  });

  const shown = (markdown: string, collapsed: string[]) =>
    visibleRows(entries(markdown), collapsed).map((r) => `${r.entry.text}${r.hasChildren ? (r.collapsed ? '▸' : '▾') : '•'}`);

  it.each([
    ['nothing collapsed', [], ['A▾', 'B•', 'C•', 'D•']],
    ['collapsing A hides B and C only', ['1A'], ['A▸', 'D•']],
    ['a key of a heading without children changes nothing', ['2B'], ['A▾', 'B•', 'C•', 'D•']],
    ['unknown keys are harmless', ['9Z'], ['A▾', 'B•', 'C•', 'D•']],
  ])('%s', (_, collapsed, expected) => {
    expect(shown('# A\n\n## B\n\n## C\n\n# D', collapsed)).toEqual(expected);
  });

  it('two headings with the same level and text collapse together', () => {
    expect(shown('# A\n\n## S\n\n### x\n\n# B\n\n## S\n\n### y', ['2S'])).toEqual(['A▾', 'S▸', 'B▾', 'S▸']);
  });

  it.each([
    [[0, 100, 200], 0, 0],
    [[50, 100, 200], 12, 0],
    [[0, 100, 200], 112, 1],
    [[0, 100, 200], 5000, 2],
  ])('active heading of tops %j at %d is %d', (tops, limit, expected) => {
    expect(activeHeadingIndex(tops, limit)).toBe(expected);
  });

  it('renders the panel, toggles a caret and reports the whole set', () => {
    const editor = read('# A\n\n## B\n\n# D');
    const panel = document.createElement('div');
    const reported: string[][] = [];
    const outline = createOutline(editor, panel, document.createElement('div'), { onCollapseChange: (k) => reported.push(k) });
    outline.render();
    expect(panel.querySelector('.panel-title')?.textContent).toBe('Plan');
    const rows = () => Array.from(panel.querySelectorAll<HTMLElement>('.outline-row'));
    expect(rows().map((r) => r.style.paddingLeft)).toEqual(['4px', '16px', '4px']);
    expect(rows()[1].querySelector('.outline-caret')?.classList.contains('placeholder')).toBe(true);
    rows()[0].querySelector<HTMLElement>('.outline-caret')!.click();
    expect(rows().map((r) => r.textContent)).toEqual(['▸A', '•D']);
    expect(reported).toEqual([['1A']]);
    outline.setCollapsed(['x', 3]);
    expect(outline.getCollapsed()).toEqual(['x']);
    expect(reported).toHaveLength(1);
    outline.setCollapsed(null);
    expect(outline.getCollapsed()).toEqual([]);
  });

  it('a document without headings shows "Aucun titre."', () => {
    const panel = document.createElement('div');
    createOutline(read('texte'), panel, document.createElement('div')).render();
    expect(panel.textContent).toBe('PlanAucun titre.');
  });
});

describe('statistics', () => {
  it.each([
    [0, 200, 0],
    [1, 200, 1],
    [401, 200, 3],
    [400, 200, 2],
    [401, 0, 3],
    [401, undefined, 3],
    [100, 50, 2],
  ])('%d words at %s wpm read in %d min', (words, wpm, minutes) => {
    expect(readingMinutes(words, wpm)).toBe(minutes);
  });

  it('words split at single blanks only, blocks and leaves separate them', () => {
    const editor = makeEditor();
    editor.commands.setContent(doc(p(t('un\u00a0deux\ttrois')), p(t('quatre'), br(), t('cinq')), code('a\nb c')), false);
    expect(countWords(editor.state.doc)).toBe(5);
  });

  // The figures are summed per block in one walk: they must be what the text of the whole
  // document gives, with words split at single blanks and characters as the editor counts them.
  it.each([
    ['marks inside a word, blanks of every kind', 'un**deux** trois\u00a0quatre *cinq*  six\\\nsept'],
    ['leaves and blocks between words', 'a![i](x.png)b\n\n---\n\nc ![j](y.png) d\n\n# T ![l](l.png)fin'],
    ['nested lists, quotes and tables', '- a\n  - b c\n- [ ] d\n\n> e\n>\n> - f\n\n| g h | i |\n| --- | --- |\n| j |  |'],
    ['code, footnotes and empty blocks', '```\nx y\n\nz\n```\n\n[^1]\n\n[^1]: note *en* ligne\n\n-\n\n>'],
  ])('%s: words and characters as the whole text gives them', (_, markdown) => {
    const editor = read(markdown);
    const s = computeStats(editor.state.doc);
    expect(s.words).toBe(countWords(editor.state.doc));
    expect(s.characters).toBe((editor.storage.characterCount as { characters(): number }).characters());
  });

  it('counts the blocks, list items, images, code blocks, tables and headings', () => {
    const s = computeStats(
      read('# T\n\n## U\n\n## V\n\npara\n\n- a\n- b\n\nmid\n\n- [ ] c\n\n> q\n\n```\nx\n```\n\n| a |\n| --- |\n| b |\n\n![i](x.png)').state.doc,
    );
    expect(s).toMatchObject({
      paragraphs: 8, // para, a, b, mid, c, q and the two table cells
      listItems: 3,
      images: 1,
      codeBlocks: 1,
      tables: 1,
      headings: 3,
      headingsByLevel: [1, 2, 0, 0, 0, 0],
    });
  });

  it('counts one link per run of equal targets', () => {
    const editor = makeEditor();
    editor.commands.setContent(
      doc(
        p(t('a', link('u')), t('b', link('u'), 'bold'), t(' x '), t('c', link('u'))),
        p(t('d', link('u')), t('e', link('v')), t('Nom', wiki('Nom'))),
        p(t('  ')),
      ),
      false,
    );
    const s = computeStats(editor.state.doc);
    expect(s.links).toBe(5);
    expect(s.paragraphs).toBe(2);
  });

  // A paragraph counts when its text, trimmed, is not empty: read child by child, it must count as that text does.
  it.each([
    ['blanks of every kind', [t('\u00a0\t \u3000\u2028')], false],
    ['a hard break between blanks', [t(' '), br(), t(' ')], false],
    ['an inline image only', [t('  '), { type: 'inlineImage', attrs: { src: 'x.png' } }], false],
    ['a footnote reference', [fnRef('1')], false],
    ['a letter after a break', [br(), t('\u00a0x')], true],
    ['a letter under marks', [t(' '), t('y', link('u'))], true],
  ])('a paragraph of %s', (_, content, counted) => {
    const editor = makeEditor();
    editor.commands.setContent(doc(p(...content), ul(true, li(p(...content)))), false);
    const { doc: d } = editor.state;
    const byText = [d.child(0), d.child(1).child(0).child(0)].filter((n) => n.textContent.trim()).length;
    expect(byText).toBe(counted ? 2 : 0);
    expect(computeStats(d).paragraphs).toBe(byText);
  });

  it('an image inside a heading or a footnote counts as an image', () => {
    const s = computeStats(read('# T ![l](l.png)\n\n![i](x.png)\n\n[^1]: ![n](n.png)').state.doc);
    expect([s.images, s.headings]).toEqual([3, 1]);
  });

  it('a link without text counts as a link', () => {
    expect(computeStats(read('[](a) [](b)[x](b) [](c)').state.doc).links).toBe(3);
  });

  // The panel as read: each row's label and value, a rule as "—".
  const panelText = (panel: HTMLElement) =>
    Array.from(panel.children).slice(1).map((el) => (el.tagName === 'HR' ? '—' : `${el.classList.contains('stat-sub') ? '  ' : ''}${el.firstChild!.textContent}: ${el.lastChild!.textContent}`));

  it('shows the figures of the document after each edit, the rows kept while only values change', () => {
    const editor = read('# T\n\nun mot');
    const panel = document.createElement('div');
    const stats = createStats(editor, panel, () => 100);
    stats.render();
    expect(panelText(panel)).toEqual([
      'Caractères: 7', 'Mots: 3', 'Temps de lecture: 1 min', '—',
      'Paragraphes: 1', 'Éléments de liste: 0', 'Liens: 0', 'Images: 0', 'Blocs de code: 0', 'Tableaux: 0', '—',
      'Titres: 1', '  H1: 1',
    ]);
    const rows = Array.from(panel.children);
    editor.commands.insertContentAt(editor.state.doc.content.size - 1, ' de plus');
    stats.render();
    expect(panelText(panel).slice(0, 2)).toEqual(['Caractères: 15', 'Mots: 5']);
    expect(Array.from(panel.children)).toEqual(rows);
    // A heading of a new level brings its row.
    const { schema } = editor.state;
    editor.view.dispatch(editor.state.tr.insert(editor.state.doc.content.size, schema.nodes.heading.create({ level: 3 }, schema.text('Sous'))));
    stats.render();
    expect(panelText(panel).slice(-3)).toEqual(['Titres: 2', '  H1: 1', '  H3: 1']);
    expect(panel.querySelector('.panel-title')?.textContent).toBe('Statistiques');
  });

  it('an empty document counts nothing', () => {
    const s = computeStats(read('').state.doc);
    expect([s.words, s.paragraphs, s.headings]).toEqual([0, 0, 0]);
  });
});

describe('slides', () => {
  it.each([
    ['no separator is one slide', 'a\n\nb', 'hr', ['a\n\nb']],
    ['an empty document is one empty slide', '', 'hr', ['']],
    ['rules of three or more cut and are dropped', 'a\n\n---\n\nb\n\n  *****  \n\nc\n\n___\n\n- - -\n\nd', 'hr', ['a', 'b', 'c', '- - -\n\nd']],
    ['two dashes or mixed characters do not cut', 'a\n--\n-*-\nb', 'hr', ['a\n--\n-*-\nb']],
    ['empty pieces are dropped', '---\n\n---\n\na\n\n---', 'hr', ['a']],
    ['a rule inside a code fence cuts too', '```\nx\n---\ny\n```', 'hr', ['```\nx', 'y\n```']],
    ['h1 cuts before every "# " line', 'intro\n\n# A\n\ntext\n\n## B\n\n# C', 'h1', ['intro', '# A\n\ntext\n\n## B', '# C']],
    ['h1 keeps rules', '# A\n\n---\n\nb', 'h1', ['# A\n\n---\n\nb']],
    ['any other value is the rule separator', 'a\n\n---\n\nb', 'x', ['a', 'b']],
  ])('%s', (_, markdown, separator, expected) => {
    expect(buildSlides(markdown, separator)).toEqual(expected);
  });

  it('slides render raw HTML as text, link bare addresses and know ^sup^ and ~sub~', () => {
    const html = slideRenderer.render('<b>x</b> https://exemple.fr x^2^ H~2~O [[Nom]]');
    expect(html).toContain('&lt;b&gt;x&lt;/b&gt;');
    expect(html).toContain('<a href="https://exemple.fr">');
    expect(html).toContain('<sup>2</sup>');
    expect(html).toContain('<sub>2</sub>');
    expect(html).toContain('[[Nom]]');
  });
});
