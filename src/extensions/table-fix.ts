// The table plugin repairs tables after each change (a row missing a cell after a paste, a cell
// spanning past the table's edge) by comparing the old and new documents node by node, which
// costs the whole document on every keystroke. Only the top-level blocks the change touched can
// hold a table to repair: the comparison runs only when one of them holds a table that needs it.
import type { Node as PmNode } from '@tiptap/pm/model';
import { Plugin, type EditorState, type Transaction } from '@tiptap/pm/state';
import { TableMap, tableEditingKey } from '@tiptap/pm/tables';
import { changedBlocks, forEachBlock } from '../util/changed-blocks';
import { isReadPart } from '../util/read-part';

function holdsBrokenTable(block: PmNode): boolean {
  let broken = false;
  const check = (node: PmNode): boolean => {
    if (broken) return false;
    if (node.type.spec.tableRole === 'table' && TableMap.get(node).problems) broken = true;
    return !broken && !node.isTextblock && !node.isLeaf;
  };
  if (check(block)) block.descendants(check);
  return broken;
}

/** Whether the blocks `trs` changed since `oldState` hold a table with something to repair. */
export function touchesBrokenTable(trs: readonly Transaction[], oldState: EditorState): boolean {
  const changed = changedBlocks(oldState.doc, trs);
  if (!changed) return false;
  const doc = trs[trs.length - 1].doc;
  let broken = false;
  forEachBlock(doc, changed.newFrom, changed.newTo, (block) => {
    broken ||= holdsBrokenTable(block);
  });
  return broken;
}

type Append = (this: Plugin, trs: readonly Transaction[], oldState: EditorState, state: EditorState) => Transaction | null | undefined;

/**
 * The table extension's plugins with its editing plugin's repair limited to the touched blocks.
 * Its own code still does the repair and the selection clean-up after it; told that nothing
 * changed when no touched table needs it, it only does the clean-up.
 */
export function withTouchedTableRepair(plugins: Plugin[]): Plugin[] {
  return plugins.map((plugin) => {
    const spec = plugin.spec;
    const append = spec.appendTransaction as Append | undefined;
    if (spec.key !== tableEditingKey || !append) return plugin;
    const wrapped: Plugin = new Plugin({
      ...spec,
      // A part of a text being read holds tables as reading made them, with nothing to repair.
      appendTransaction: (trs, oldState, state) =>
        isReadPart(trs) ? null : append.call(wrapped, trs, touchesBrokenTable(trs, oldState) ? oldState : state, state),
    });
    return wrapped;
  });
}
