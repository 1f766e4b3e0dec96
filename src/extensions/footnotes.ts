// Footnotes: references "[^label]" (inline atoms) and one-line definitions "[^label]: text".
// They come into a document only by reading Markdown; nothing links or numbers them.
import { Node, mergeAttributes } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import type MarkdownIt from 'markdown-it';
import type { StateBlock, StateInline, Token } from 'markdown-it';
import type { MarkdownSerializerState } from 'prosemirror-markdown';
import { escAttr, useOnce } from '../util/markdown-it-once';

export function isValidFootnoteLabel(label: string): boolean {
  return label.length > 0 && !/[\s\]]/.test(label);
}

// "[^", a label up to the first "]", "]".
function footnoteRefRule(state: StateInline, silent: boolean): boolean {
  const { src, pos } = state;
  if (src.charCodeAt(pos) !== 0x5b || src.charCodeAt(pos + 1) !== 0x5e) return false;
  const end = src.indexOf(']', pos + 2);
  if (end < 0 || end >= state.posMax) return false;
  const label = src.slice(pos + 2, end);
  if (!isValidFootnoteLabel(label)) return false;
  if (!silent) state.push('footnote_ref', 'span', 0).meta = { label };
  state.pos = end + 1;
  return true;
}

const DEFINITION = /^\[\^([^\]\s]+)\]:\s?/;

// Exactly one line: "[^label]:", at most one whitespace character, the rest read as inline text.
function footnoteDefRule(state: StateBlock, startLine: number, _endLine: number, silent: boolean): boolean {
  if (state.sCount[startLine] - state.blkIndent >= 4) return false;
  const start = state.bMarks[startLine] + state.tShift[startLine];
  const max = state.eMarks[startLine];
  const line = state.src.slice(start, max);
  const m = DEFINITION.exec(line);
  if (!m) return false;
  if (silent) return true;
  const label = m[1];
  const open = state.push('footnote_def_open', 'div', 1);
  open.meta = { label };
  open.map = [startLine, startLine + 1];
  const inline = state.push('inline', '', 0);
  inline.content = line.slice(m[0].length).trim();
  inline.map = [startLine, startLine + 1];
  inline.children = [];
  state.push('footnote_def_close', 'div', -1);
  state.line = startLine + 1;
  return true;
}

const labelOf = (tokens: Token[], idx: number): string => String(tokens[idx].meta?.label ?? '');

export function footnotePlugin(md: MarkdownIt): void {
  md.inline.ruler.before('link', 'footnote_ref', footnoteRefRule);
  md.block.ruler.before('reference', 'footnote_def', footnoteDefRule, {
    alt: ['paragraph', 'reference', 'blockquote'],
  });
  md.renderer.rules.footnote_ref = (tokens, idx) => {
    const label = escAttr(labelOf(tokens, idx));
    return `<span class="footnote-ref" data-footnote-id="${label}">${label}</span>`;
  };
  md.renderer.rules.footnote_def_open = (tokens, idx) =>
    `<div class="footnote-def" data-footnote-id="${escAttr(labelOf(tokens, idx))}">`;
  md.renderer.rules.footnote_def_close = () => '</div>';
}

export const FootnoteReference = Node.create({
  name: 'footnoteReference',
  group: 'inline',
  inline: true,
  atom: true,
  selectable: true,

  addAttributes() {
    return { label: { default: '', renderHTML: () => ({}) } };
  },

  parseHTML() {
    return [
      {
        tag: 'span.footnote-ref',
        priority: 60,
        getAttrs: (el: HTMLElement) => ({ label: el.getAttribute('data-footnote-id') ?? el.textContent ?? '' }),
      },
    ];
  },

  renderHTML({ node, HTMLAttributes }) {
    const label = String(node.attrs.label);
    return ['span', mergeAttributes(HTMLAttributes, { class: 'footnote-ref', 'data-footnote-id': label }), label];
  },

  addStorage() {
    return {
      markdown: {
        serialize(state: MarkdownSerializerState, node: PmNode) {
          state.write(`[^${node.attrs.label}]`);
        },
        parse: {
          setup(md: MarkdownIt) {
            useOnce(md, footnotePlugin);
          },
        },
      },
    };
  },
});

export const FootnoteDefinition = Node.create({
  name: 'footnoteDefinition',
  group: 'block',
  content: 'inline*',
  defining: true,

  addAttributes() {
    return { label: { default: '', renderHTML: () => ({}) } };
  },

  parseHTML() {
    return [{ tag: 'div.footnote-def', getAttrs: (el: HTMLElement) => ({ label: el.getAttribute('data-footnote-id') ?? '' }) }];
  },

  renderHTML({ node, HTMLAttributes }) {
    return [
      'div',
      mergeAttributes(HTMLAttributes, { class: 'footnote-def', 'data-footnote-id': String(node.attrs.label) }),
      0,
    ];
  },

  addStorage() {
    return {
      markdown: {
        serialize(state: MarkdownSerializerState, node: PmNode) {
          state.write(`[^${node.attrs.label}]: `);
          state.renderInline(node);
          state.closeBlock(node);
        },
        parse: {
          setup(md: MarkdownIt) {
            useOnce(md, footnotePlugin);
          },
        },
      },
    };
  },
});
