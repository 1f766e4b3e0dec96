// The page's controls that are not part of a document: toolbar, menus, context menu, link
// dialog, keyboard map and the double-click on a link. Attached once, before start-up runs.
import type { Editor } from '@tiptap/core';
import type { CommandActions } from './command-actions';
import { initContextMenu } from './commands-context-menu';
import { runCmd as runEditorCmd } from './commands-editor';
import { createLinkModal, type LinkModal } from './commands-link-modal';
import { linkAt, openLinkElement } from './commands-link-open';
import { createMenuHandler, initMenubar } from './commands-menu';
import { installDialogFocus } from './dialog-focus';
import { initKeyboard } from './keyboard';

export type { CommandActions } from './command-actions';

export interface Commands extends LinkModal {
  runCmd(cmd: string): void;
  handleMenuAction(action: string): Promise<void>;
  /** Removes every handler attached here (for tests and a page torn down). */
  dispose(): void;
}

export function initCommands(editor: Editor, actions: CommandActions): Commands {
  const controller = new AbortController();
  const { signal } = controller;
  const linkModal = createLinkModal(editor, signal);
  const handleMenuAction = createMenuHandler(actions);
  const runCmd = (cmd: string) => runEditorCmd(editor, cmd, linkModal.openLinkModal);

  // Then the editor gets the focus, except when the command opened the link dialog, whose
  // URL field must keep it.
  const runAndFocus = (cmd: string) => {
    runCmd(cmd);
    if (!linkModal.isOpen()) editor.commands.focus();
  };

  document.getElementById('toolbar')?.addEventListener(
    'click',
    (event) => {
      const button = event.target instanceof Element ? event.target.closest<HTMLElement>('[data-cmd]') : null;
      if (button) runAndFocus(button.dataset.cmd ?? '');
    },
    { signal },
  );

  const menubar = document.getElementById('menubar');
  if (menubar) initMenubar(menubar, handleMenuAction, () => editor.commands.focus(), signal);

  const editorElement = document.getElementById('editor');
  if (editorElement) {
    initContextMenu(editorElement, runAndFocus, signal);
    editorElement.addEventListener(
      'dblclick',
      (event) => {
        const anchor = linkAt(event.target, editorElement);
        if (!anchor) return;
        event.preventDefault();
        void openLinkElement(anchor, actions.openWikilink);
      },
      { signal },
    );
  }

  installDialogFocus();
  initKeyboard({ actions, handleMenuAction, openLinkModal: linkModal.openLinkModal }, signal);

  return { ...linkModal, runCmd, handleMenuAction, dispose: () => controller.abort() };
}
