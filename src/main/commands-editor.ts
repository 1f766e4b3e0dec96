// Toolbar and context-menu commands (`data-cmd`) on the editor.
import type { Editor } from '@tiptap/core';

export const IMAGE_PROMPT = "URL de l'image :";

type Level = 1 | 2 | 3;
const HEADINGS: Record<string, Level> = { h1: 1, h2: 2, h3: 3 };

/**
 * Runs one command; every editor command runs in a chain that first gives the editor the focus.
 * `openLinkModal` is the link dialog's opener; an unknown command does nothing.
 */
export function runCmd(editor: Editor, cmd: string, openLinkModal: () => void): void {
  const chain = () => editor.chain().focus();
  const level = HEADINGS[cmd];
  if (level) {
    chain().toggleHeading({ level }).run();
    return;
  }
  switch (cmd) {
    case 'bold': chain().toggleBold().run(); break;
    case 'italic': chain().toggleItalic().run(); break;
    case 'strike': chain().toggleStrike().run(); break;
    case 'code': chain().toggleCode().run(); break;
    case 'superscript': chain().toggleSuperscript().run(); break;
    case 'subscript': chain().toggleSubscript().run(); break;
    case 'paragraph': chain().setParagraph().run(); break;
    case 'bulletList': chain().toggleBulletList().run(); break;
    case 'orderedList': chain().toggleOrderedList().run(); break;
    case 'taskList': chain().toggleTaskList().run(); break;
    case 'blockquote': chain().toggleBlockquote().run(); break;
    case 'codeBlock': chain().toggleCodeBlock().run(); break;
    case 'hr': chain().setHorizontalRule().run(); break;
    case 'link': openLinkModal(); break;
    case 'image': {
      const src = window.prompt(IMAGE_PROMPT);
      // The address is used exactly as typed.
      if (src) chain().setImage({ src }).run();
      break;
    }
    case 'table': chain().insertTable({ rows: 3, cols: 3, withHeaderRow: true }).run(); break;
    case 'undo': chain().undo().run(); break;
    case 'redo': chain().redo().run(); break;
    default: break;
  }
}
