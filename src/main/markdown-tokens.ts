// Reading: the document built straight from markdown-it's tokens, without the HTML detour.
//
// The result is the document that the HTML path (markdown-reader.ts, then the schema's HTML
// rules) gives for the same text, node for node: the same blanks collapsed and trimmed as the
// HTML reader does, images lifted out of paragraphs and links (inline in headings and
// footnotes), an empty paragraph opening an item whose first block is another, tightness read
// from the paragraphs that are left, task lists split into runs. Whatever this reader does not
// know, or cannot place the way the HTML path would, makes it give up (null): the caller then
// takes the HTML path.
import type { Mark, MarkType, Node as PmNode, NodeType, Schema } from '@tiptap/pm/model';
import type MarkdownIt from 'markdown-it';
import type { Token } from 'markdown-it';
import { isAllowedLinkTarget } from '../extensions/wikilink';
import { isKeptImageSource } from './markdown-dialect';
import { NodeTemplates } from './node-templates';

class GiveUp extends Error {}

// Why the last read gave up, for the tests' tally.
export let lastFallback: string | null = null;

function giveUp(why: string): never {
  throw new GiveUp(why);
}

// The HTML reader's blanks: runs of these become one space, and one is dropped at the start of
// a block, after a line break or after text ending with one; trailing ones leave the block.
const BLANKS = /[ \t\r\n\u000c]+/g;
const HAS_INK = /[^ \t\r\n\u000c]/;
const TRAILING = /[ \t\r\n\u000c]+$/;
// A text that is a lone line break (or one and two more blanks, of any kind) is one blank there.
const LONE_BREAK = /^(\n\s\s|\n)$/;

const isBlankCode = (c: number): boolean => c === 0x20 || c === 0x09 || c === 0x0a || c === 0x0d || c === 0x0c;
const endsWithBlank = (text: string): boolean => isBlankCode(text.charCodeAt(text.length - 1));

// The blanks of a text collapsed as the HTML reader does; most texts hold single spaces only,
// which are left as they are without a replace (a regular expression finds the others far
// faster than a loop over the characters).
const COLLAPSING = /[\t\r\n\u000c]| {2}/;

function collapseBlanks(text: string): string {
  return COLLAPSING.test(text) ? text.replace(BLANKS, ' ') : text;
}

// A text node of another text, with the same marks: what the model's own joins of text make
// (its text nodes' method), without the check of the marks and the copy of their set that
// making one anew goes through.
const textLike = (node: PmNode, text: string): PmNode => (node as PmNode & { withText(text: string): PmNode }).withText(text);

// An attribute without a reading rule of its own is read as a number or a boolean when it
// spells one, as the editor does for such attributes.
function fromString(value: string): string | number | boolean {
  if (/^[+-]?(?:\d*\.)?\d+$/.test(value)) return Number(value);
  if (value === 'true') return true;
  if (value === 'false') return false;
  return value;
}

// The code text that the HTML path keeps: its last line break goes. A text that is one lone
// line break (or one and two blanks) takes another way there, through line-break elements.
function codeText(content: string): string {
  if (content === '\n') return '';
  if (/^\n\s\s$/.test(content)) giveUp('code of blank lines only');
  return content.endsWith('\n') ? content.slice(0, -1) : content;
}

// A block being filled: its inline content so far, as the HTML reader collects it.
// Its type, and its attributes with the key that stands for them (see NodeTemplates).
class Textblock {
  content: PmNode[] = [];
  constructor(
    readonly type: NodeType,
    readonly key: string,
    readonly attrs: Record<string, unknown> | null,
  ) {}

  finish(templates: NodeTemplates): PmNode {
    const last = this.content[this.content.length - 1];
    const m = last?.isText && endsWithBlank(last.text!) ? TRAILING.exec(last.text!) : null;
    if (m) {
      if (m[0].length === last.text!.length) this.content.pop();
      else this.content[this.content.length - 1] = last.cut(0, last.text!.length - m[0].length);
    }
    return templates.checked(this.type, this.key, this.attrs, this.content);
  }
}

// The blocks of a container (the document, an item, a quote, a cell), with the textblock that
// inline content opens inside it when it comes without a paragraph of its own (tight items,
// cells), and the paragraphs that stay, which decide a list's tightness.
class Flow {
  blocks: PmNode[] = [];
  open: Textblock | null = null;
  // Paragraphs of their own ("<p>") left in this container and the ones it holds.
  paragraphs = 0;
  // Empty paragraphs put before an item's first block, here and below.
  addedParagraphs = 0;
  // What the container's first child is in the HTML (blank text aside): a paragraph or inline
  // content, or another block (which gets an empty paragraph before it in an item).
  first: 'inline' | 'block' | null = null;
  constructor(private readonly templates: NodeTemplates) {}

  note(kind: 'inline' | 'block'): void {
    this.first ??= kind;
  }

  close(): void {
    if (this.open) this.blocks.push(this.open.finish(this.templates));
    this.open = null;
  }

  block(node: PmNode): void {
    this.close();
    this.note('block');
    this.blocks.push(node);
  }

  // The node before new inline content, as the HTML reader sees it.
  nodeBefore(): PmNode | undefined {
    const list = this.open ? this.open.content : this.blocks;
    return list[list.length - 1];
  }
}

// The marks of markdown-it's delimiter pairs ("em_open" … "em_close"), by token type.
const MARK_OF: Record<string, string> = { em: 'italic', strong: 'bold', s: 'strike', sup: 'superscript', sub: 'subscript' };
const MARK_TOKENS = new Map<string, { mark: string; open: boolean }>(
  Object.entries(MARK_OF).flatMap(([tag, mark]) => [
    [`${tag}_open`, { mark, open: true }],
    [`${tag}_close`, { mark, open: false }],
  ]),
);

// Whether an attribute of the schema checks its values: the document read is then checked whole.
const checksValues = (types: Record<string, NodeType | MarkType>): boolean =>
  Object.values(types).some((type) => Object.values((type as unknown as { attrs: Record<string, { validate?: unknown }> }).attrs).some((attr) => !!attr.validate));

type LinkInfo = { href: string; title: string | null };

const TASK_ITEM_CLASS = /(?:^| )task-list-item(?: |$)/;

// How inline content goes in (see TokenReader.inline).
type InlineMode = 'paragraph' | 'textblock' | 'container';

// The state of one run of inline tokens into a flow: the marks and links open, the text not
// put in yet, and the piece of paragraph being filled. One object per run, its steps methods
// of it rather than functions made anew for every paragraph read.
class InlineRun {
  readonly marks: Array<Mark | null> = [];
  readonly links: LinkInfo[] = [];
  // The set of the marks open, made again when they change, and a text node under them that
  // each text is a copy of: one node made per text, sharing the set, instead of a plain one and
  // then a marked copy of it.
  private markSet: readonly Mark[] | null = null;
  private markedText: PmNode | null = null;
  pending = '';
  afterBreak = false;
  // In "paragraph" mode: whether the current piece of the paragraph holds anything yet, and
  // whether the paragraph was split by an image (an unsplit one always stays, even empty).
  pieceHolds = false;
  split = false;
  constructor(
    private readonly flow: Flow,
    private readonly mode: InlineMode,
    private readonly paragraph: NodeType,
    private readonly plainText: PmNode,
  ) {}

  pushMark(mark: Mark | null): void {
    this.marks.push(mark);
    this.markSet = null;
  }

  popMark(): void {
    this.marks.pop();
    this.markSet = null;
  }

  startPiece(): void {
    this.flow.open = new Textblock(this.paragraph, '', null);
    this.pieceHolds = false;
  }

  endPiece(): void {
    const { flow } = this;
    if (!this.split || this.pieceHolds) {
      flow.note('inline');
      flow.close();
      flow.paragraphs++;
    } else flow.open = null;
  }

  private openBlock(): Textblock {
    const { flow } = this;
    if (!flow.open) {
      if (this.mode !== 'container') giveUp('inline content outside its block');
      flow.open = new Textblock(this.paragraph, '', null);
    }
    return flow.open;
  }

  private marksOpen(): readonly Mark[] {
    if (!this.markSet) {
      let set: readonly Mark[] = [];
      for (const m of this.marks) if (m) set = m.addToSet(set);
      this.markSet = set;
      this.markedText = null;
    }
    return this.markSet;
  }

  insert(node: PmNode): void {
    const block = this.openBlock();
    const set = this.marksOpen();
    block.content.push(set.length ? node.mark(set) : node);
  }

  private insertText(text: string): void {
    const block = this.openBlock();
    const set = this.marksOpen();
    this.markedText ??= set.length ? this.plainText.mark(set) : this.plainText;
    block.content.push(textLike(this.markedText, text));
  }

  // Content of the container: it does not open with a block. The HTML reader skips blanks
  // there, and elements that hold nothing else (images are lifted out of them).
  noteInline(): void {
    if (this.mode === 'container') this.flow.note('inline');
  }

  addText(text: string): void {
    let raw = text;
    if (!raw) return;
    const { flow, mode } = this;
    if (mode === 'container' && /\S/.test(raw)) this.noteInline();
    if (raw.charCodeAt(0) === 0x0a && LONE_BREAK.test(raw)) raw = ' ';
    this.pieceHolds = true;
    if (!flow.open && mode === 'container' && !HAS_INK.test(raw)) return;
    let value = collapseBlanks(raw);
    if (value.charCodeAt(0) === 0x20) {
      const before = flow.nodeBefore();
      if (!before || this.afterBreak || (before.isText && endsWithBlank(before.text!))) value = value.slice(1);
    }
    if (value) this.insertText(value);
  }

  flush(): void {
    this.addText(this.pending);
    this.pending = '';
  }
}

const KEPT_MOST = 2000;

export class TokenReader {
  private readonly nodes: Schema['nodes'];
  private readonly marks: Record<string, MarkType>;
  // Kept from read to read, up to KEPT_MOST each: the nodes to copy, and the link marks by
  // target and title (the parts of a long text share them).
  private readonly templates = new NodeTemplates();
  private readonly links = new Map<string, Mark | null>();
  // Textblocks and code blocks have their content checked as they are made, and the other
  // blocks are made only around content that fits them: the whole document is checked again
  // only where attribute values have checks of their own.
  private readonly checkWhole: boolean;
  // The text node that every text read is a copy of (see `inline`).
  private readonly plainText: PmNode;
  constructor(
    readonly schema: Schema,
    private readonly md: MarkdownIt,
  ) {
    this.nodes = schema.nodes;
    this.marks = schema.marks;
    this.checkWhole = checksValues(schema.nodes) || checksValues(schema.marks);
    this.plainText = schema.text(' ');
  }

  // The document of a text, or null where the HTML path must read it. A part added to a
  // document is read there with its first paragraph as loose inline content: such a part is
  // left to it.
  read(markdown: string, part = false): PmNode | null {
    lastFallback = null;
    this.templates.trim(KEPT_MOST);
    if (this.links.size > KEPT_MOST) this.links.clear();
    try {
      const tokens = this.md.parse(markdown, {});
      if (part && tokens[0]?.type === 'paragraph_open') giveUp('part opening with a paragraph');
      const flow = new Flow(this.templates);
      const end = this.blocks(tokens, 0, flow, null);
      if (end !== tokens.length) giveUp('unbalanced tokens');
      flow.close();
      const doc = this.nodes.doc.createAndFill(null, flow.blocks);
      if (!doc) giveUp('document does not fit the schema');
      if (this.checkWhole) doc.check();
      return doc;
    } catch (err) {
      if (err instanceof GiveUp) {
        lastFallback = err.message;
        return null;
      }
      // A fault of this reader (or content the schema refuses) must not stop the text from
      // opening: the HTML path reads it.
      lastFallback = 'error: ' + (err instanceof Error ? err.message : String(err));
      return null;
    }
  }

  // A block around its content, filled in where the type asks for more; `key` stands for `attrs`.
  private fill(type: NodeType, key: string, attrs: Record<string, unknown> | null, content: PmNode[]): PmNode {
    const node = this.templates.fitting(type, key, attrs, content) ?? type.createAndFill(attrs, content);
    if (!node) giveUp(`${type.name} does not hold its content`);
    return node;
  }

  // Block tokens from `i` up to the closing token `close` (or the end), into `flow`.
  private blocks(tokens: Token[], i: number, flow: Flow, close: string | null): number {
    while (i < tokens.length) {
      const t = tokens[i];
      if (t.type === close) return i;
      i = this.block(tokens, i, flow);
    }
    if (close) giveUp('unclosed ' + close);
    return i;
  }

  // A container's blocks, from after its opening token to its closing one.
  private container(tokens: Token[], i: number, close: string): { flow: Flow; next: number } {
    const flow = new Flow(this.templates);
    const at = this.blocks(tokens, i + 1, flow, close);
    flow.close();
    return { flow, next: at + 1 };
  }

  private block(tokens: Token[], i: number, flow: Flow): number {
    const t = tokens[i];
    const { nodes } = this;
    switch (t.type) {
      case 'paragraph_open': {
        const inline = tokens[i + 1];
        if (inline?.type !== 'inline' || tokens[i + 2]?.type !== 'paragraph_close') giveUp('paragraph without inline');
        if (t.hidden) {
          this.inline(inline.children ?? [], flow, 'container');
        } else {
          flow.close();
          this.inline(inline.children ?? [], flow, 'paragraph');
        }
        return i + 3;
      }
      case 'heading_open': {
        const level = Number(t.tag.slice(1));
        return this.textblock(tokens, i, flow, 'heading', new Textblock(nodes.heading, String(level), { level }));
      }
      case 'footnote_def_open': {
        const label = String(t.meta?.label ?? '');
        return this.textblock(tokens, i, flow, 'footnote', new Textblock(nodes.footnoteDefinition, label, { label }));
      }
      case 'blockquote_open': {
        const { flow: inner, next } = this.container(tokens, i, 'blockquote_close');
        flow.block(this.fill(nodes.blockquote, '', null, inner.blocks));
        flow.paragraphs += inner.paragraphs;
        flow.addedParagraphs += inner.addedParagraphs;
        return next;
      }
      case 'bullet_list_open':
      case 'ordered_list_open':
        return this.list(tokens, i, flow);
      case 'code_block':
      case 'fence': {
        const info = t.type === 'fence' ? this.md.utils.unescapeAll(t.info).trim() : '';
        const language = info ? info.split(/(\s+)/g)[0] : '';
        const text = codeText(t.content);
        flow.block(this.templates.checked(nodes.codeBlock, language, { language: language || null }, text ? [this.schema.text(text)] : []));
        return i + 1;
      }
      case 'hr':
        flow.block(nodes.horizontalRule.create());
        return i + 1;
      case 'table_open':
        return this.table(tokens, i, flow);
      default:
        giveUp('block token ' + t.type);
    }
  }

  private list(tokens: Token[], i: number, flow: Flow): number {
    const open = tokens[i];
    const ordered = open.type === 'ordered_list_open';
    const close = ordered ? 'ordered_list_close' : 'bullet_list_close';
    type Item = { node: PmNode; task: boolean; paragraphs: number; added: number };
    const items: Item[] = [];
    let at = i + 1;
    while (tokens[at]?.type === 'list_item_open') {
      const itemOpen = tokens[at];
      const task = TASK_ITEM_CLASS.test(itemOpen.attrGet('class') ?? '');
      let checked = false;
      if (task) checked = this.takeCheckbox(tokens, at);
      const { flow: inner, next } = this.container(tokens, at, 'list_item_close');
      let added = inner.addedParagraphs;
      const blocks = inner.blocks;
      if (inner.first === 'block') {
        // Blank text of another kind (a no-break space) before that block is read there
        // without dropping its leading blank.
        if (blocks[0]?.type === this.nodes.paragraph) giveUp('item opening with no-break blanks before a block');
        blocks.unshift(this.nodes.paragraph.create());
        added++;
      } else if (blocks.length && blocks[0].type !== this.nodes.paragraph) {
        // Inline content that leaves nothing (an empty link) before a block: the HTML path
        // moves that block out of the list.
        giveUp('item opening with a block after empty inline content');
      }
      const node = task ? this.fill(this.nodes.taskItem, String(checked), { checked }, blocks) : this.fill(this.nodes.listItem, '', null, blocks);
      items.push({ node, task, paragraphs: inner.paragraphs, added });
      at = next;
    }
    if (tokens[at]?.type !== close) giveUp('list without its end');
    const paragraphs = items.reduce((n, item) => n + item.paragraphs, 0);
    const added = items.reduce((n, item) => n + item.added, 0);
    const tight = paragraphs === 0;
    const anyTask = items.some((item) => item.task);
    if (ordered) {
      if (anyTask) giveUp('task items in an ordered list');
      const startAttr = open.attrGet('start');
      const start = startAttr === null ? 1 : parseInt(startAttr, 10);
      flow.block(this.fill(this.nodes.orderedList, `${start} ${tight}`, { start, type: null, tight }, items.map((item) => item.node)));
    } else if (!anyTask) {
      flow.block(this.fill(this.nodes.bulletList, String(tight), { tight }, items.map((item) => item.node)));
    } else {
      // Runs of task items and of plain items, each its own list; a run of a loose list is
      // tight when none of its items holds a paragraph, added ones included.
      let start = 0;
      while (start < items.length) {
        let end = start;
        while (end < items.length && items[end].task === items[start].task) end++;
        const run = items.slice(start, end);
        const runTight = tight || run.every((item) => item.paragraphs === 0 && item.added === 0);
        const type = items[start].task ? this.nodes.taskList : this.nodes.bulletList;
        flow.block(this.fill(type, String(runTight), { tight: runTight }, run.map((item) => item.node)));
        start = end;
      }
    }
    flow.paragraphs += paragraphs;
    flow.addedParagraphs += added;
    return at + 1;
  }

  // The checkbox that the task-list rule puts first in an item's paragraph: read, then left out.
  private takeCheckbox(tokens: Token[], itemAt: number): boolean {
    const inline = tokens[itemAt + 2];
    const box = inline?.type === 'inline' ? inline.children?.[0] : undefined;
    if (tokens[itemAt + 1]?.type !== 'paragraph_open' || !box || box.type !== 'html_inline' || !box.content.startsWith('<input'))
      giveUp('task item without its checkbox');
    inline.children = inline.children!.slice(1);
    return /\schecked=/.test(box.content);
  }

  private table(tokens: Token[], i: number, flow: Flow): number {
    const rows: PmNode[] = [];
    let at = i + 1;
    for (; at < tokens.length && tokens[at].type !== 'table_close'; at++) {
      const t = tokens[at];
      if (t.type === 'thead_open' || t.type === 'thead_close' || t.type === 'tbody_open' || t.type === 'tbody_close') continue;
      if (t.type !== 'tr_open') giveUp('table token ' + t.type);
      const cells: PmNode[] = [];
      at++;
      while (tokens[at]?.type === 'th_open' || tokens[at]?.type === 'td_open') {
        const cellOpen = tokens[at];
        const header = cellOpen.type === 'th_open';
        const inline = tokens[at + 1];
        if (inline?.type !== 'inline' || tokens[at + 2]?.type !== (header ? 'th_close' : 'td_close')) giveUp('cell without inline');
        const style = cellOpen.attrGet('style') ?? '';
        const align = /^text-align:(left|center|right)$/.exec(style)?.[1] ?? null;
        if (style && !align) giveUp('cell style ' + style);
        const cellFlow = new Flow(this.templates);
        this.inline(inline.children ?? [], cellFlow, 'container');
        cellFlow.close();
        const type = header ? this.nodes.tableHeader : this.nodes.tableCell;
        cells.push(this.fill(type, String(align), { align }, cellFlow.blocks));
        at += 3;
      }
      if (tokens[at]?.type !== 'tr_close') giveUp('row without its end');
      rows.push(this.fill(this.nodes.tableRow, '', null, cells));
    }
    if (tokens[at]?.type !== 'table_close') giveUp('table without its end');
    flow.block(this.fill(this.nodes.table, '', null, rows));
    return at + 1;
  }

  // A text's links mostly go to few targets: each target's mark is made once.
  private linkMark(href: string, title: string | null, wiki: boolean): Mark | null {
    const key = `${wiki ? 'w' : 'l'}${title === null ? '' : title.length + ':' + title}\u0000${href}`;
    let mark = this.links.get(key);
    if (mark === undefined) {
      mark = href !== '' && !isAllowedLinkTarget(href) ? null : this.marks.link.create({ href, title, 'data-wikilink': wiki ? 'true' : null });
      this.links.set(key, mark);
    }
    return mark;
  }

  // Inline tokens into `flow`: "paragraph" opens paragraphs of its own, which images split;
  // "textblock" fills the block already open (a heading, a footnote), where images are inline;
  // "container" puts the content straight into the container, as the HTML reader does with
  // a tight item's or a cell's text.
  // A block of one inline run between its open and close tokens (a heading, a footnote).
  private textblock(tokens: Token[], i: number, flow: Flow, what: string, block: Textblock): number {
    const inline = tokens[i + 1];
    if (inline?.type !== 'inline' || tokens[i + 2]?.type !== tokens[i].type.replace(/_open$/, '_close')) giveUp(`${what} without inline`);
    flow.close();
    flow.note('block');
    flow.open = block;
    this.inline(inline.children ?? [], flow, 'textblock');
    flow.close();
    return i + 3;
  }

  private inline(children: Token[], flow: Flow, mode: InlineMode): void {
    const run = new InlineRun(flow, mode, this.nodes.paragraph, this.plainText);
    const { links } = run;
    if (mode === 'paragraph') run.startPiece();

    for (let k = 0; k < children.length; k++) {
      const t = children[k];
      switch (t.type) {
        case 'text':
          run.pending += t.content;
          continue;
        case 'softbreak':
          run.pending += '\n';
          continue;
      }
      run.flush();
      if (t.nesting === 0 && t.type !== 'image') run.noteInline();
      switch (t.type) {
        case 'hardbreak':
          run.pieceHolds = true;
          run.insert(this.nodes.hardBreak.create());
          run.afterBreak = true;
          continue;
        case 'code_inline':
          run.pieceHolds = true;
          run.afterBreak = false;
          run.pushMark(this.marks.code.create());
          run.addText(t.content);
          run.popMark();
          break;
        case 'footnote_ref':
          run.pieceHolds = true;
          run.insert(this.nodes.footnoteReference.create({ label: String(t.meta?.label ?? '') }));
          break;
        case 'link_open': {
          if (links.length) giveUp('link inside a link');
          const href = t.attrGet('href') ?? giveUp('link without target');
          const title = t.attrGet('title');
          const mark = this.linkMark(href, title, t.attrGet('data-wikilink') === 'true');
          if (children[k + 1]?.type === 'link_close') {
            // An empty link is an element all the same: the piece it is in stays, holding the
            // link when its target is kept.
            run.pieceHolds = true;
            if (mark) {
              run.noteInline();
              run.insert(this.nodes.emptyLink.create({ href, title }));
            }
            k++;
            break;
          }
          links.push({ href, title });
          run.pushMark(mark);
          break;
        }
        case 'link_close':
          links.pop();
          run.popMark();
          break;
        case 'image':
          // In a heading or a footnote an image is inline, under the marks around it.
          if (mode === 'textblock') {
            run.pieceHolds = true;
            run.insert(this.inlineImage(t));
            break;
          }
          // An image is a block: the paragraph around it is split, and a piece that holds
          // nothing (not even a blank) goes.
          if (mode === 'paragraph') {
            run.split = true;
            run.endPiece();
          }
          this.image(t, flow, links[links.length - 1]);
          if (mode === 'paragraph') run.startPiece();
          break;
        default: {
          const pair = MARK_TOKENS.get(t.type) ?? giveUp('inline token ' + t.type);
          if (pair.open) run.pushMark(this.marks[pair.mark].create());
          else run.popMark();
        }
      }
      run.afterBreak = false;
    }
    run.flush();
    if (mode === 'paragraph') run.endPiece();
  }

  // The attributes of an image, read as the HTML reader reads them from the element.
  private imageAttrs(t: Token): { src: unknown; alt: unknown; title: unknown } {
    const src = t.attrGet('src') ?? '';
    if (!isKeptImageSource(src)) giveUp('image that the reader leaves out');
    const alt = this.md.renderer.renderInlineAsText(t.children ?? [], this.md.options, {});
    const title = t.attrGet('title');
    return { src: fromString(src), alt: fromString(alt), title: title === null ? null : fromString(title) };
  }

  private inlineImage(t: Token): PmNode {
    return this.nodes.inlineImage.create(this.imageAttrs(t));
  }

  private image(t: Token, flow: Flow, link: LinkInfo | undefined): void {
    const href = link && isAllowedLinkTarget(link.href) ? link.href : null;
    const attrs = { ...this.imageAttrs(t), href, linkTitle: href === null ? null : link!.title };
    flow.block(this.nodes.image.create(attrs));
  }
}

// The reader of an editor: its schema and the configured markdown-it of its HTML path.
const readers = new WeakMap<MarkdownIt, TokenReader>();

export function tokenReader(schema: Schema, md: MarkdownIt): TokenReader {
  let reader = readers.get(md);
  if (reader?.schema !== schema) {
    reader = new TokenReader(schema, md);
    readers.set(md, reader);
  }
  return reader;
}
