// The code block with a Copy button beside its text.
import CodeBlock from '@tiptap/extension-code-block';
import type { Node as PmNode } from '@tiptap/pm/model';
import type { NodeView } from '@tiptap/pm/view';
import type { MarkdownSerializerState } from 'prosemirror-markdown';

export const COPY_LABEL = 'Copy';
export const COPIED_LABEL = 'Copié ✓';
export const COPY_FAILED_LABEL = 'Erreur';
export const COPY_RESET_MS = 1500;

// Three backticks, or one more than the longest run of three or more inside the code.
export function fenceFor(code: string): string {
  let longest = 0;
  for (const run of code.match(/`{3,}/g) ?? []) longest = Math.max(longest, run.length);
  return '`'.repeat(longest ? longest + 1 : 3);
}

export function serializeCodeBlock(state: MarkdownSerializerState, node: PmNode): void {
  const code = node.textContent;
  const fence = fenceFor(code);
  state.write(fence + (node.attrs.language || '') + '\n');
  // Every line of the code, then the line break that the reader takes off again; an empty block
  // writes no line of its own (inside a quote that line would be a blank code line).
  if (code) {
    state.text(code, false);
    (state as MarkdownSerializerState & { out: string }).out += '\n';
  }
  state.write(fence);
  state.closeBlock(node);
}

class CodeBlockView implements NodeView {
  dom: HTMLElement;
  contentDOM: HTMLElement;
  private node: PmNode;
  private button: HTMLButtonElement;
  private resetTimer: ReturnType<typeof setTimeout> | undefined;

  constructor(node: PmNode, languageClassPrefix: string) {
    this.node = node;
    this.dom = document.createElement('div');
    this.dom.className = 'code-block-wrapper';
    const pre = document.createElement('pre');
    this.contentDOM = document.createElement('code');
    if (node.attrs.language) this.contentDOM.className = languageClassPrefix + node.attrs.language;
    pre.appendChild(this.contentDOM);

    this.button = document.createElement('button');
    this.button.type = 'button';
    this.button.className = 'copy-btn';
    this.button.contentEditable = 'false';
    this.button.title = 'Copier le bloc dans le presse-papiers';
    this.button.textContent = COPY_LABEL;
    // Keep the editor's focus and caret where they are.
    this.button.addEventListener('mousedown', (e) => e.preventDefault());
    this.button.addEventListener('click', (e) => {
      e.preventDefault();
      e.stopPropagation();
      void this.copy();
    });
    this.dom.append(pre, this.button);
  }

  private async copy(): Promise<void> {
    // The text at the moment of the click, not when the block was drawn.
    const text = this.node.textContent;
    clearTimeout(this.resetTimer);
    this.resetTimer = setTimeout(() => {
      this.button.textContent = COPY_LABEL;
      this.button.classList.remove('copied');
    }, COPY_RESET_MS);
    try {
      await navigator.clipboard.writeText(text);
      this.button.textContent = COPIED_LABEL;
      this.button.classList.add('copied');
    } catch (err) {
      this.button.textContent = COPY_FAILED_LABEL;
      console.error('clipboard:', err);
    }
  }

  update(node: PmNode): boolean {
    // A change of attributes (the language) rebuilds the view.
    if (node.type !== this.node.type || node.attrs.language !== this.node.attrs.language) return false;
    this.node = node;
    return true;
  }

  stopEvent(event: Event): boolean {
    return this.button.contains(event.target as globalThis.Node);
  }

  ignoreMutation(mutation: MutationRecord | { type: 'selection'; target: globalThis.Node }): boolean {
    return this.button.contains(mutation.target);
  }

  destroy(): void {
    clearTimeout(this.resetTimer);
  }
}

export const CodeBlockWithCopy = CodeBlock.extend({
  addNodeView() {
    const prefix = this.options.languageClassPrefix;
    return ({ node }) => new CodeBlockView(node, prefix);
  },

  addStorage() {
    return { markdown: { serialize: serializeCodeBlock } };
  },
});
