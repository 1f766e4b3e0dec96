// The drawing of each tab put in the background, kept to be put back when the tab comes back.
//
// The editor keeps one tree of views over the document's elements, and given another
// document it walks every block of both to reuse what it can: at thousands of blocks that walk
// is most of a tab switch, and the tab coming back is drawn anew. A tab's own tree, kept aside
// with its elements, is put back instead: every block then finds its own view at once, and only
// the elements are moved back in. A tree is valid for the document it last drew; any other is
// drawn by the editor as usual.
import type { Node as PmNode } from '@tiptap/pm/model';
import type { EditorView } from '@tiptap/pm/view';

// What the editor's tree of views has besides its public interface. A tree marked with a changed
// list of children is brought up to date by the next state update, its elements put in place.
interface ViewTree {
  node: PmNode;
  outerDeco: unknown;
  innerDeco: unknown;
  damage: number;
  destroy(): void;
}
interface ViewInternals {
  docView: ViewTree;
  composing: boolean;
  domObserver: { stop(): void; start(): void };
}
const CHILD_LIST_CHANGED = 2;

// The documents put back with the drawing they had: no block of theirs is drawn from another.
const drawnAsLeft = new WeakSet<PmNode>();

/** Whether `doc` went into the editor with the drawing it had when its tab was left. */
export const isDrawnAsLeft = (doc: PmNode): boolean => drawnAsLeft.has(doc);

// Drawings kept for this many tabs at most, the most recently left ones: each holds its elements.
const KEPT_MAX = 8;

export interface KeptDrawings {
  /** The drawing shown is that of `owner`, which goes to the background at the next switch. */
  leaving(owner: object): void;
  /**
   * Before `owner`'s state, with document `doc`, goes into the editor: the drawing shown stays
   * with the tab leaving, and `owner`'s own is put back when it drew that same document.
   */
  bringBack(owner: object, doc: PmNode): void;
  /** Before a text read for `owner` goes into the editor: the drawing shown stays with the tab leaving. */
  setAside(owner: object): void;
  /** `owner` is gone (a closed tab): its drawing too. */
  drop(owner: object): void;
}

export function keptDrawings(view: EditorView): KeptDrawings {
  const internals = view as unknown as ViewInternals;
  const kept = new Map<object, ViewTree>();
  // The tab whose drawing is shown, once it is put in the background.
  let leavingOwner: object | null = null;

  // Puts `tree` in place of the tree shown, which the tab leaving keeps, or which is destroyed;
  // `tree` starts from the attributes the editor's element has now, so that the update puts its
  // own on. The elements shown are taken out at once, unseen by the editor's watch on its
  // element: the update would take them out one by one, which in an editable element costs far more.
  function install(tree: ViewTree, keptShown: boolean): void {
    const shown = internals.docView;
    tree.outerDeco = shown.outerDeco;
    tree.damage |= CHILD_LIST_CHANGED;
    internals.domObserver.stop();
    view.dom.replaceChildren();
    internals.domObserver.start();
    internals.docView = tree;
    (view.dom as unknown as { pmViewDesc: ViewTree }).pmViewDesc = tree;
    if (!keptShown) shown.destroy();
  }

  // A tree without children over the element, which the next update fills.
  function emptyTree(): ViewTree {
    const shown = internals.docView;
    const Tree = shown.constructor as new (...args: unknown[]) => ViewTree;
    const tree = new Tree(undefined, shown.node, shown.outerDeco, shown.innerDeco, view.dom, view.dom, view.dom);
    tree.damage |= CHILD_LIST_CHANGED;
    return tree;
  }

  // The kept drawing of `owner`, taken out of the kept ones.
  function take(owner: object): ViewTree | undefined {
    const tree = kept.get(owner);
    kept.delete(owner);
    return tree;
  }

  const release = (owner: object): void => take(owner)?.destroy();

  // The drawing shown goes with the tab leaving, if any, and the next one is `owner`'s: whether
  // the drawing shown was kept. While text is being composed, the editor keeps its own.
  function keepShown(owner: object): boolean {
    const leaving = leavingOwner;
    leavingOwner = null;
    if (internals.composing || !leaving || leaving === owner) return false;
    release(leaving);
    kept.set(leaving, internals.docView);
    for (const old of kept.keys()) {
      if (kept.size <= KEPT_MAX) break;
      release(old);
    }
    return true;
  }

  return {
    leaving(owner) {
      leavingOwner = owner;
    },
    bringBack(owner, doc) {
      const tree = take(owner);
      const keptShown = keepShown(owner);
      if (tree && tree.node === doc && !internals.composing) {
        install(tree, keptShown);
        drawnAsLeft.add(doc);
      } else {
        tree?.destroy();
        if (keptShown) install(emptyTree(), true);
      }
    },
    setAside(owner) {
      release(owner);
      if (keepShown(owner)) install(emptyTree(), true);
    },
    drop(owner) {
      release(owner);
      if (leavingOwner === owner) leavingOwner = null;
    },
  };
}
