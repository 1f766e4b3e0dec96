// What a Markdown text means, judged from the HTML that the editor's reader renders for it:
// a canonical outline of that HTML that leaves out what the written form may change. Used by
// the unit suite over the CommonMark examples and by the fidelity benchmark in the real window.
//
// Left out: runs of whitespace outside code blocks (a soft break is a blank), whether a list is
// tight or loose, the order in which marks are nested (and a mark split in two pieces), images
// lifted out of their paragraph, and line breaks that end a paragraph. Raw HTML is already text
// in this reader.

const ELEMENT = 1;
const TEXT = 3;

const BLOCKS = new Set([
  'p', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'blockquote', 'ul', 'ol', 'li', 'pre', 'table', 'thead', 'tbody',
  'tr', 'th', 'td', 'hr', 'div',
]);
// Blocks whose inline content is one paragraph of its own, where an image stays in line.
const KEEPS_IMAGES = new Set(['th', 'td', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6']);

const markOf = (el) => {
  const tag = el.tagName.toLowerCase();
  if (tag === 'a') return `a(${el.getAttribute('href') ?? ''}|${el.getAttribute('title') ?? ''}|${el.getAttribute('data-wikilink') ?? ''})`;
  if (tag === 'del') return 's';
  if (tag === 'span') return `span.${el.className}`;
  return tag;
};

function collectInline(node, marks, runs) {
  if (node.nodeType === TEXT) {
    runs.push({ marks, text: node.nodeValue });
    return;
  }
  if (node.nodeType !== ELEMENT) return;
  const tag = node.tagName.toLowerCase();
  if (tag === 'br') runs.push({ marks: [], atom: 'br' });
  else if (tag === 'img') {
    const attrs = ['src', 'alt', 'title'].map((a) => node.getAttribute(a) ?? '').join('|');
    runs.push({ marks, atom: `img(${attrs})`, image: true });
  } else if (tag === 'input') runs.push({ marks: [], atom: node.hasAttribute('checked') ? '[x]' : '[ ]' });
  // A link without text is there all the same.
  else if (tag === 'a' && !node.childNodes.length) runs.push({ marks, atom: markOf(node) });
  else {
    const next = [...new Set([...marks, markOf(node)])].sort();
    for (const child of node.childNodes) collectInline(child, next, runs);
  }
}

// Inline runs as one text: adjacent texts under the same marks joined, whitespace collapsed,
// blanks at both ends and around line breaks dropped.
function inlineText(runs) {
  const pieces = [];
  for (const run of runs) {
    const key = run.marks.join(',');
    const last = pieces[pieces.length - 1];
    if (run.text !== undefined) {
      const text = run.text.replace(/[ \t\n\r\f]+/g, ' ');
      if (last && last.text !== undefined && last.key === key) last.text += text;
      else pieces.push({ key, text });
    } else pieces.push({ key, atom: run.atom });
  }
  // Blanks are moved out of the marks so that "**a **b" and "**a** b" read alike.
  const out = [];
  for (const piece of pieces) {
    if (piece.atom) out.push(`{${piece.key}:${piece.atom}}`);
    else out.push(piece.key ? piece.text.replace(/[^ ]+(?: +[^ ]+)*/g, (t) => `{${piece.key}:${t}}`) : piece.text);
  }
  return out
    .join('')
    .replace(/ +/g, ' ')
    .replace(/ ?\{:br\} ?/g, '{:br}')
    .trim()
    .replace(/^(\{:br\})+|(\{:br\})+$/g, '');
}

function paragraphs(runs, liftImages) {
  if (!liftImages) return [`p[${inlineText(runs)}]`];
  const out = [];
  let current = [];
  const flush = () => {
    const text = inlineText(current);
    if (text) out.push(`p[${text}]`);
    current = [];
  };
  for (const run of runs) {
    if (run.image) {
      flush();
      out.push(`{${run.marks.join(',')}:${run.atom}}`);
    } else current.push(run);
  }
  flush();
  return out;
}

function blockOf(el) {
  const tag = el.tagName.toLowerCase();
  if (tag === 'hr') return 'hr';
  if (tag === 'pre') {
    const code = el.querySelector('code');
    return `pre(${code?.className ?? ''})[${JSON.stringify(el.textContent)}]`;
  }
  if (tag === 'p') return paragraphs(inlineRuns(el), true).join('\n');
  let head = tag;
  if (tag === 'ol') head += `(${el.getAttribute('start') ?? '1'})`;
  if (tag === 'th' || tag === 'td') head += `(${(el.getAttribute('style') ?? '').replace(/\s/g, '')})`;
  if (tag === 'div' || tag === 'ul') head += el.className ? `.${el.className}` : '';
  // A footnote definition is one line of text, as a heading.
  if (KEEPS_IMAGES.has(tag) || el.classList.contains('footnote-def')) return `${head}[${inlineText(inlineRuns(el))}]`;
  return `${head}[${containerContent(el).join('\n')}]`;
}

function inlineRuns(el) {
  const runs = [];
  for (const child of el.childNodes) collectInline(child, [], runs);
  return runs;
}

// The blocks of a container; inline content directly inside it (a tight list item) reads as
// the paragraph that a loose list would show.
function containerContent(el) {
  const out = [];
  let runs = [];
  const flush = () => {
    if (runs.some((r) => r.atom || /\S/.test(r.text))) out.push(...paragraphs(runs, true));
    runs = [];
  };
  for (const child of el.childNodes) {
    if (child.nodeType === ELEMENT && BLOCKS.has(child.tagName.toLowerCase())) {
      flush();
      out.push(blockOf(child));
    } else collectInline(child, [], runs);
  }
  flush();
  return out;
}

export function meaningOf(html, document) {
  const root = document.createElement('div');
  root.innerHTML = html;
  return containerContent(root).join('\n');
}

// Examples whose meaning the dialect changes on purpose, with the reason. Every other example
// keeps its meaning, and every example is written the same on a second round trip.
export const INTENDED_CHANGES = {
  267: 'an ordered list that starts at 0 is written from 1',
  478: 'a code span takes no other formatting: the emphasis around it ends before it',
  479: 'a code span takes no other formatting: the emphasis around it ends before it',
  516: 'a code span takes no other formatting: the link keeps it, the emphasis does not',
  530: 'a code span takes no other formatting: the link keeps it, the emphasis does not',
  596: 'the link filter refuses the irc scheme: the address stays text',
  598: 'the link filter refuses an unknown scheme: the address stays text',
  599: 'the link filter refuses an unknown scheme: the address stays text',
  601: 'the link filter refuses "localhost:" as a scheme: the address stays text',
};

// The CommonMark examples as the reader sees them: their published text shows tabs as "→".
export const exampleText = (example) => example.markdown.replace(/→/g, '\t');

// One example judged from what the editor made of it: `written` is the source read and written
// back, `again` that text read and written once more; the two HTML texts are the reader's
// renderings of the source and of `written`.
export function judge({ number, section, source, written, again, sourceHtml, writtenHtml }, document) {
  const before = meaningOf(sourceHtml, document);
  const after = meaningOf(writtenHtml, document);
  return { number, section, source, written, again, before, after, kept: before === after, stable: again === written };
}
