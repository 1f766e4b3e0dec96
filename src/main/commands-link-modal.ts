// The link dialog `link-modal`: fills from the selection, sets, inserts or removes a link.
import { getMarkRange, type Editor } from '@tiptap/core';
import { showDialog } from './dialog-focus';

export interface LinkModal {
  openLinkModal(): void;
  applyLink(): void;
  closeLinkModal(): void;
  removeLink(): void;
  isOpen(): boolean;
}

/** The selection widened over the whole of a link overlapping its first or last character. */
function linkSpan(editor: Editor): { from: number; to: number } {
  const { doc, schema, selection } = editor.state;
  const link = schema.marks.link;
  let { from, to } = selection;
  const linkedAt = (pos: number) => {
    const node = doc.nodeAt(pos);
    return !!node && node.isText && !!link.isInSet(node.marks);
  };
  if (linkedAt(from)) from = Math.min(from, getMarkRange(doc.resolve(from), link)?.from ?? from);
  if (to > from && linkedAt(to - 1)) to = Math.max(to, getMarkRange(doc.resolve(to - 1), link)?.to ?? to);
  return { from, to };
}

const byId = <T extends HTMLElement>(id: string) => document.getElementById(id) as T | null;

export function createLinkModal(editor: Editor, signal: AbortSignal): LinkModal {
  const modal = byId<HTMLElement>('link-modal');
  const urlField = byId<HTMLInputElement>('link-url');
  const textField = byId<HTMLInputElement>('link-text');

  const hide = () => {
    if (modal) modal.hidden = true;
  };

  function openLinkModal(): void {
    if (!modal || !urlField || !textField) return;
    const { from, to, empty } = editor.state.selection;
    const href = editor.getAttributes('link').href;
    urlField.value = typeof href === 'string' ? href : '';
    textField.value = empty ? '' : editor.state.doc.textBetween(from, to, ' ');
    showDialog(modal, urlField);
    urlField.select();
  }

  function closeLinkModal(): void {
    hide();
    editor.commands.focus();
  }

  function applyLink(): void {
    const href = (urlField?.value ?? '').trim();
    const text = (textField?.value ?? '').trim();
    if (!href) {
      closeLinkModal();
      return;
    }
    if (editor.state.selection.empty) {
      editor
        .chain()
        .focus()
        .insertContent({ type: 'text', text: text || href, marks: [{ type: 'link', attrs: { href } }] })
        .run();
    } else {
      // The selected words keep their text: only the link over them changes, over the whole
      // of any link the selection overlaps at either end, so no piece keeps the old address.
      const { from, to } = linkSpan(editor);
      editor.chain().focus().setTextSelection({ from, to }).setLink({ href }).run();
    }
    hide();
    editor.commands.focus();
  }

  function removeLink(): void {
    editor.chain().focus().extendMarkRange('link').unsetLink().run();
    hide();
    editor.commands.focus();
  }

  byId('link-ok')?.addEventListener('click', applyLink, { signal });
  byId('link-cancel')?.addEventListener('click', closeLinkModal, { signal });
  byId('link-remove')?.addEventListener('click', removeLink, { signal });
  // Enter applies even from a focused button; the browser's own handling would press it.
  modal?.addEventListener(
    'keydown',
    (event) => {
      if (event.key === 'Enter') {
        event.preventDefault();
        applyLink();
      } else if (event.key === 'Escape') {
        event.preventDefault();
        closeLinkModal();
      }
    },
    { signal },
  );
  modal?.addEventListener(
    'mousedown',
    (event) => {
      if (event.target === modal) closeLinkModal();
    },
    { signal },
  );

  return { openLinkModal, applyLink, closeLinkModal, removeLink, isOpen: () => !!modal && !modal.hidden };
}
