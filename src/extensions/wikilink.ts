// Wikilinks: a `link` mark flagged `data-wikilink`, written "[[Nom]]" and pointing to "Nom.md".
import { InputRule } from '@tiptap/core';
import Link from '@tiptap/extension-link';
import { tokenize } from 'linkifyjs';
import { Fragment, type Mark, type Node as PmNode, type TagParseRule } from '@tiptap/pm/model';
import type MarkdownIt from 'markdown-it';
import type { StateInline } from 'markdown-it';
import type { MarkdownSerializerState } from 'prosemirror-markdown';
import { whenIdle } from '../util/idle';
import { withAutolinkWhereItCanLink } from './autolink-skip';
import { useOnce } from '../util/markdown-it-once';
import { isAutolinkTarget, writeDestination, writeTitle } from '../util/markdown-destination';

export function isValidWikiName(name: string): boolean {
  return name.length > 0 && !/[[\]\r\n]/.test(name);
}

export function wikilinkTarget(name: string): string {
  return name + '.md';
}

// Inline rule: "[[", the text up to the first "]]", "]]". The target is taken as written.
function wikilinkRule(state: StateInline, silent: boolean): boolean {
  const { src, pos } = state;
  if (src.charCodeAt(pos) !== 0x5b || src.charCodeAt(pos + 1) !== 0x5b) return false;
  const end = src.indexOf(']]', pos + 2);
  if (end < 0 || end + 2 > state.posMax) return false;
  const name = src.slice(pos + 2, end);
  if (!isValidWikiName(name)) return false;
  if (!silent) {
    const open = state.push('link_open', 'a', 1);
    open.attrs = [
      ['href', wikilinkTarget(name)],
      ['data-wikilink', 'true'],
    ];
    open.markup = 'wikilink';
    state.push('text', '', 0).content = name;
    state.push('link_close', 'a', -1).markup = 'wikilink';
  }
  state.pos = end + 2;
  return true;
}

export function wikilinkPlugin(md: MarkdownIt): void {
  md.inline.ruler.before('link', 'wikilink', wikilinkRule);
}

const LINK_PROTOCOLS = ['http', 'https', 'ftp', 'ftps', 'mailto', 'tel', 'callto', 'sms', 'cid', 'xmpp'];
// eslint-disable-next-line no-control-regex
const URI_WHITESPACE = /[\u0000-\u0020\u00A0\u1680\u180E\u2000-\u2029\u205F\u3000]/g;

// The link filter: a target that starts like a scheme (a letter, then only letters, "+", "."
// or "-" up to the first ":") must name a known protocol; anything else is a path and passes.
export function isAllowedLinkTarget(url: string | undefined): boolean {
  if (!url) return true;
  const scheme = /^([a-z][a-z+.-]*):/i.exec(url.replace(URI_WHITESPACE, ''));
  return !scheme || LINK_PROTOCOLS.includes(scheme[1].toLowerCase());
}

const isWiki = (mark: Mark): boolean => !!mark.attrs['data-wikilink'];

// "<href>" only for a link over exactly one plain text equal to its target that does not
// go on into the next node.
function isPlainUrl(mark: Mark, parent: PmNode, index: number): boolean {
  const href: string = mark.attrs.href ?? '';
  if (!isAutolinkTarget(href)) return false;
  const content = parent.child(index);
  if (!content.isText || content.text !== href || content.marks.length !== 1) return false;
  return index === parent.childCount - 1 || !mark.isInSet(parent.child(index + 1).marks);
}

type AddressReader = {
  linkify: { match(text: string): Array<{ index: number; lastIndex: number; url: string }> | null };
  normalizeLink(url: string): string;
};

// Characters that written as they are could be read as formatting; an address holding one
// keeps its link markup. A "_" is harmless between two letters or digits.
const MARKUP = /[\\`*~[\]<>^|]|&(?=#?\w+;)|(?<![\p{L}\p{N}])_|_(?![\p{L}\p{N}])/u;
const CONTEXT = 40;
const WRITTEN_ESCAPE_AT_END = /(&[#\w]+;|\\[^\w\s])$/;

function plainText(parent: PmNode, from: number, to: number): string {
  let text = '';
  for (let i = from; i < to; i++) {
    const child = parent.child(i);
    text += child.isText ? child.text : ' ';
  }
  return text;
}

// A link that the recognition of bare addresses made, or would make again from the same text in
// the same place: its text is the address as written and its target what recognition derives
// from that text. Such a link is written as the text alone, so that saving adds nothing.
// The neighbours as they will be written ("<" as "&lt;", escapes), since the reader recognises
// addresses in the written text: "…LICENSE-2.0&gt;" would take the "&gt" into the address.
const writtenNeighbour = (state: MarkdownSerializerState, text: string): string =>
  state.esc(text.replace(/</g, '&lt;').replace(/>/g, '&gt;'));

function isRecognisedAddress(
  reader: AddressReader | undefined,
  state: MarkdownSerializerState,
  mark: Mark,
  parent: PmNode,
  index: number,
): boolean {
  if (!reader || isWiki(mark) || mark.attrs.title) return false;
  const node = parent.child(index);
  if (!node.isText || !node.text || MARKUP.test(node.text) || node.marks.some((m) => m.type.spec.code)) return false;
  if (index + 1 < parent.childCount && mark.isInSet(parent.child(index + 1).marks)) return false;
  // The reader scans the text between character references and escapes on its own, and finds
  // no address right after one of them.
  const written = writtenNeighbour(state, plainText(parent, 0, index).slice(-CONTEXT));
  if (WRITTEN_ESCAPE_AT_END.test(written)) return false;
  const before = written.replace(/^[^]*(&[#\w]+;|\\[^\w\s])/, '');
  const after = writtenNeighbour(state, plainText(parent, index + 1, parent.childCount).slice(0, CONTEXT));
  const start = before.length;
  const end = start + node.text.length;
  return (reader.linkify.match(before + node.text + after) ?? []).some(
    (m) => m.index === start && m.lastIndex === end && reader.normalizeLink(m.url) === mark.attrs.href,
  );
}

// The link mark ranks before the other marks, so a bold wikilink would be written "[[**a**]]"
// and read back as a wikilink named "**a**". For writing only, text that carries a wikilink and
// other marks lists the wikilink last, so its delimiters go inside the others: "**[[a]]**".
// Nodes without such text are returned as they are.
export function withWikilinksInnermost(node: PmNode): PmNode {
  if (node.isText) {
    const wiki = node.marks.find(isWiki);
    if (!wiki || node.marks.length < 2) return node;
    return node.mark([...node.marks.filter((m) => m !== wiki), wiki]);
  }
  let children: PmNode[] | undefined;
  for (let i = 0; i < node.childCount; i++) {
    const child = node.child(i);
    const written = withWikilinksInnermost(child);
    if (written !== child && !children) children = Array.from({ length: i }, (_, j) => node.child(j));
    children?.push(written);
  }
  return children ? node.copy(Fragment.fromArray(children)) : node;
}

type LinkWriterState = MarkdownSerializerState & { inAutolink?: boolean; bareAddress?: boolean };
type WriterContext = { editor?: { storage: { markdown?: { parser?: { md?: AddressReader } } } } };

export const linkMarkdown = {
  open(this: WriterContext | void, state: LinkWriterState, mark: Mark, parent: PmNode, index: number): string {
    if (isWiki(mark)) {
      state.inAutolink = true;
      return '[[';
    }
    state.bareAddress = isRecognisedAddress(this?.editor?.storage.markdown?.parser?.md, state, mark, parent, index);
    state.inAutolink = state.bareAddress || isPlainUrl(mark, parent, index);
    return state.bareAddress ? '' : state.inAutolink ? '<' : '[';
  },
  close(state: LinkWriterState, mark: Mark): string {
    const verbatim = state.inAutolink;
    const bare = state.bareAddress;
    state.inAutolink = undefined;
    state.bareAddress = undefined;
    if (isWiki(mark)) return ']]';
    if (bare) return '';
    if (verbatim) return '>';
    const title: string | null = mark.attrs.title;
    return '](' + writeDestination(mark.attrs.href ?? '', /[()"]/g) + (title ? writeTitle(title) : '') + ')';
  },
  mixable: true,
};

// The link finder builds its scanner on the first text it is given, which held up the first
// Enter or space typed in a session by tens of milliseconds: it is built while the page is idle.
const SCANNER_WAIT_MS = 3000;

export const WikiLink = Link.extend({
  addProseMirrorPlugins() {
    return withAutolinkWhereItCanLink(this.parent?.() ?? []);
  },

  onCreate() {
    this.parent?.();
    whenIdle(() => tokenize(''), SCANNER_WAIT_MS);
  },

  // An empty target (a link to the document itself) is kept; other targets pass the link filter.
  parseHTML() {
    return (this.parent?.() ?? []).map((rule): TagParseRule => {
      const tagRule = rule as TagParseRule;
      return { ...tagRule, getAttrs: (dom) => (dom.getAttribute('href') === '' ? null : (tagRule.getAttrs?.(dom) ?? null)) };
    });
  },

  addAttributes() {
    return {
      ...this.parent?.(),
      title: { default: null, parseHTML: (element: HTMLElement) => element.getAttribute('title') },
      'data-wikilink': {
        default: null,
        parseHTML: (element: HTMLElement) => element.getAttribute('data-wikilink'),
        renderHTML: (attrs: Record<string, unknown>) =>
          attrs['data-wikilink'] ? { 'data-wikilink': 'true', class: 'wikilink' } : {},
      },
    };
  },

  addInputRules() {
    const linkType = this.type;
    return [
      new InputRule({
        find: /\[\[([^[\]\r\n]+)\]\]$/,
        handler: ({ state, range, match }) => {
          const name = match[1];
          const { tr } = state;
          const kept = state.doc.resolve(range.from).marks().filter((m) => m.type !== linkType);
          const link = linkType.create({ href: wikilinkTarget(name), 'data-wikilink': 'true' });
          tr.replaceWith(range.from, range.to, state.schema.text(name, link.addToSet(kept)));
          tr.removeStoredMark(linkType);
        },
      }),
    ];
  },

  addStorage() {
    return {
      markdown: {
        serialize: linkMarkdown,
        parse: {
          setup(md: MarkdownIt) {
            useOnce(md, wikilinkPlugin);
          },
        },
      },
    };
  },
});
