// The top-level blocks of a large document that are not drawn are empty elements: a block's
// content is built when it comes near the view and dropped when it leaves. So are the items of
// a list drawn by its items (see drawn-units). The page then holds the elements of the drawn
// parts only, and the browser's own walks over the editor (its text for input methods on every
// key press, styles, the first drawing of a document read) stay short.
import { DOMSerializer, type DOMOutputSpec, type Node as PmNode } from '@tiptap/pm/model';
import type { EditorState } from '@tiptap/pm/state';
import type { Mapping } from '@tiptap/pm/transform';
import { DecorationSet, type Decoration, type DecorationSource, type EditorView, type NodeView, type NodeViewConstructor } from '@tiptap/pm/view';
import { blockAt, unitsOf } from '../util/drawn-units';

/** The data carried by the decorations that mark a block as drawn. */
export const DRAWN_SPEC = { drawn: true };
/** The same, for a top-level block drawn by its items: the items carry their own. */
export const DRAWN_PART_SPEC = { drawn: true, part: true };

const isDrawnBy = (decorations: readonly Decoration[]): boolean => decorations.some((d) => d.spec === DRAWN_SPEC || d.spec === DRAWN_PART_SPEC);
const isPartBy = (decorations: readonly Decoration[]): boolean => decorations.some((d) => d.spec === DRAWN_PART_SPEC);

// What the editor's drawing asks of a decoration besides its public interface.
interface DecorationInternals {
  eq(other: Decoration): boolean;
}

/**
 * The decorations that mark top-level blocks as drawn, in document order, and inside a block
 * drawn by its items those of the items (`inner`, by the block's offset; `all` holds every one
 * at its place in the document). None reaches deeper, so the editor's questions are answered
 * from the lists: a plain set is built by looking through all of its decorations for each of
 * the document's blocks, at every move of the range.
 */
export class DrawnDecorations implements DecorationSource {
  constructor(
    private readonly doc: PmNode,
    readonly list: readonly Decoration[],
    private readonly inner: ReadonlyMap<number, DrawnDecorations> = new Map(),
    private readonly all: readonly Decoration[] = list,
  ) {}
  // Read by the editor when this source is grouped with other plugins' decorations.
  get members(): DecorationSource[] {
    return [this];
  }
  map(mapping: Mapping, node: PmNode): DecorationSource {
    return this.asSet().map(mapping, node);
  }
  forChild(offset: number): DecorationSource {
    return this.inner.get(offset) ?? DecorationSet.empty;
  }
  forEachSet(f: (set: DecorationSet) => void): void {
    f(this.asSet());
  }
  eq(other: unknown): boolean {
    if (!(other instanceof DrawnDecorations)) return false;
    if (other.all === this.all) return true;
    return other.all.length === this.all.length && this.all.every((d, i) => (d as unknown as DecorationInternals).eq(other.all[i]));
  }
  // The decorations of the node's own children: the only ones the editor asks about.
  locals(): readonly Decoration[] {
    return this.list;
  }
  localsInner(): readonly Decoration[] {
    return this.list;
  }
  private asSet(): DecorationSet {
    return DecorationSet.create(this.doc, [...this.all]);
  }
}

// Whether a node is a top-level block, by the units' starts: no pass of its own over each
// document read.
function isTopLevel(doc: PmNode, node: PmNode, pos: number): boolean {
  if (!doc.childCount) return false;
  const { rank, start } = blockAt(doc, pos);
  return start === pos && doc.child(rank) === node;
}

// Whether a node is a child of a top-level block drawn by its items.
function isItemUnit(doc: PmNode, node: PmNode, pos: number): boolean {
  const { starts, nodes, count } = unitsOf(doc);
  let lo = 0;
  let hi = count - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (starts[mid] <= pos) lo = mid;
    else hi = mid - 1;
  }
  return starts[lo] === pos && nodes[lo] === node;
}

// What the editor keeps for the view of a block: read to take a refused view out of its list.
interface BlockViewInternals {
  node: PmNode;
  parent: { node: PmNode; children: BlockViewInternals[] } | null;
  destroy(): void;
}

// The children of a node as a set, made once per node, asked only when a view is refused.
const childSets = new WeakMap<PmNode, Set<PmNode>>();

function holdsChild(parent: PmNode, node: PmNode): boolean {
  let set = childSets.get(parent);
  if (!set) {
    set = new Set();
    parent.forEach((child) => set!.add(child));
    childSets.set(parent, set);
  }
  return set.has(node);
}

// When the view of a block refuses an update because the block starts or stops being drawn, the
// editor builds a new view in front of it and offers the next block to the refused one again.
// Where the blocks after it changed as well (a replace-all, its undo), none of them gets the
// view at hand, each is built anew, and the views after them are never reached: past a few
// blocks, every block to the end is built anew. A refused view that was offered its own block,
// or whose block is gone, is needed no more: it leaves the list at once, so the next block
// meets the next view. Its element goes when the editor puts the list in order.
function stepAside(dom: HTMLElement, offered: PmNode): void {
  const view = (dom as { pmViewDesc?: BlockViewInternals }).pmViewDesc;
  const parent = view?.parent;
  if (!view || !parent || (offered !== view.node && holdsChild(parent.node, view.node))) return;
  const index = parent.children.indexOf(view);
  if (index < 0) return;
  parent.children.splice(index, 1);
  view.destroy();
}

// An undrawn block: the element the block's own drawing starts with, empty and hidden by the
// page's rules. It is built again, in full, once the block is drawn. Another undrawn block, of
// any type, may take the element over: a document put in place of another (a tab switch) then
// keeps the elements where they are, where one inserted for each block of another type than
// the one before it would move all those after it.
// The element is kept per type and attribute values: a type's drawing is asked once for each
// set of values (a heading's level, an item's check), not once for each block read, and each
// block's element is a copy, already marked not editable as the editor would mark it. A type
// whose blocks keep bringing values of their own (labels, targets) is asked for each block.
const TAGS_PER_TYPE = 64;
const madeFor = new WeakMap<PmNode['type'], Map<string, HTMLElement>>();

function attrsKey(attrs: PmNode['attrs']): string {
  let key = '';
  for (const name in attrs) {
    const value = attrs[name];
    key += `${value !== null && typeof value === 'object' ? JSON.stringify(value) : String(value)}\u0000`;
  }
  return key;
}

function madeElement(node: PmNode): HTMLElement {
  const spec = node.type.spec.toDOM?.(node);
  const el = document.createElement(Array.isArray(spec) && typeof spec[0] === 'string' && !spec[0].includes(' ') ? spec[0] : 'div');
  el.setAttribute('contenteditable', 'false');
  return el;
}

// Blocks without attributes of their own share one attribute object: found by it first.
const madeForAttrs = new WeakMap<object, { type: PmNode['type']; el: HTMLElement }>();

function undrawnElement(node: PmNode): HTMLElement {
  const shared = madeForAttrs.get(node.attrs);
  if (shared?.type === node.type) return shared.el.cloneNode(false) as HTMLElement;
  let made = madeFor.get(node.type);
  if (!made) madeFor.set(node.type, (made = new Map()));
  const key = attrsKey(node.attrs);
  let el = made.get(key);
  if (!el) {
    el = madeElement(node);
    if (made.size >= TAGS_PER_TYPE) return el;
    made.set(key, el);
  }
  madeForAttrs.set(node.attrs, { type: node.type, el });
  return el.cloneNode(false) as HTMLElement;
}

function placeholder(node: PmNode, view: EditorView, windowed: (state: EditorState) => boolean): NodeView {
  const dom = undrawnElement(node);
  return {
    dom,
    update: (next, decorations) => {
      if (!windowed(view.state)) return false;
      if (!isDrawnBy(decorations)) return true;
      stepAside(dom, next);
      return false;
    },
    multiType: true,
    ignoreMutation: () => true,
  };
}

// A drawn top-level block (or item) as the editor would draw it, which is built again (empty)
// when it is no longer drawn, and built again too when it starts or stops being drawn by its
// items (its children are then made anew, empty or not). The padding that keeps the room of a
// list's undrawn items is set on its element by the page's script, not read back as an edit.
function leavesWhenUndrawn(made: NodeView, node: PmNode, decorations: readonly Decoration[], view: EditorView, windowed: (state: EditorState) => boolean): NodeView {
  const own = made.update?.bind(made);
  const ownMutation = made.ignoreMutation?.bind(made);
  const part = isPartBy(decorations);
  let current = node;
  made.ignoreMutation = (mutation) => {
    if (mutation.type === 'attributes' && mutation.target === made.dom && mutation.attributeName === 'style') return true;
    // What the editor does for a view of its own without the method.
    return ownMutation ? ownMutation(mutation) : !made.contentDOM && mutation.type !== 'selection';
  };
  made.update = (next: PmNode, decorations: readonly Decoration[], inner: DecorationSource) => {
    if ((!isDrawnBy(decorations) || isPartBy(decorations) !== part) && windowed(view.state)) {
      // Not for a change between drawn whole and drawn by its items: the editor may then take
      // the refused view's content over.
      if (!isDrawnBy(decorations)) stepAside(made.dom as HTMLElement, next);
      return false;
    }
    if (own) return own(next, decorations, inner);
    // What the editor does for a view of its own without an update method.
    if ((!made.contentDOM && !next.isLeaf) || !next.sameMarkup(current)) return false;
    current = next;
    return true;
  };
  return made;
}

// The editor's own call, attributes included (they tell holes from attribute objects).
const renderSpec = DOMSerializer.renderSpec as (
  doc: Document, structure: DOMOutputSpec, xmlNS: string | null, attrs: unknown,
) => { dom: HTMLElement; contentDOM?: HTMLElement };

function plainView(node: PmNode): NodeView {
  const { dom, contentDOM } = renderSpec(document, node.type.spec.toDOM!(node), null, node.attrs);
  return { dom, contentDOM: contentDOM ?? null };
}

/**
 * Draws the top-level blocks, and the items of a block drawn by its items, without their content
 * while `windowed` holds for the view's state and they have no drawn decoration. Views of other extensions are kept: they draw the
 * drawn blocks and every nested one. `redraw` builds every block again, for when `windowed`
 * stops holding: blocks whose decorations did not change would stay empty otherwise.
 */
export function installUndrawnBlocks(view: EditorView, windowed: (state: EditorState) => boolean): { redraw(): void } {
  const found: Record<string, NodeViewConstructor> = {};
  view.someProp('nodeViews', (views) => {
    for (const name of Object.keys(views)) if (!(name in found)) found[name] = views[name] as NodeViewConstructor;
  });
  const { schema } = view.state;
  // New functions each time: the editor draws everything again when its views change.
  const build = (): Record<string, NodeViewConstructor> => {
    const views: Record<string, NodeViewConstructor> = { ...found };
    for (const type of Object.values(schema.nodes)) {
      if (type.isInline || type === schema.topNodeType || !type.spec.toDOM) continue;
      const theirs = found[type.name];
      views[type.name] = (node, nodeView, getPos, decorations, inner) => {
        const large = windowed(nodeView.state);
        if (large && isDrawnBy(decorations)) {
          return leavesWhenUndrawn(theirs ? theirs(node, nodeView, getPos, decorations, inner) : plainView(node), node, decorations, nodeView, windowed);
        }
        const pos = getPos();
        const { doc } = nodeView.state;
        if (large && typeof pos === 'number' && (isTopLevel(doc, node, pos) || isItemUnit(doc, node, pos))) return placeholder(node, nodeView, windowed);
        // Nested blocks and small documents: the editor's own drawing.
        return theirs ? theirs(node, nodeView, getPos, decorations, inner) : (null as unknown as NodeView);
      };
    }
    return views;
  };
  const redraw = () => view.setProps({ nodeViews: build() });
  redraw();
  return { redraw };
}
