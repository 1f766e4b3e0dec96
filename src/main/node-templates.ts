// Nodes of a text being read, made as copies of a first empty node of the same type and
// attributes: the attributes are worked out once for each kind of node instead of for every
// node, and nodes of one kind share their attributes object, which the drawing of a long
// document's undrawn blocks looks its elements up by.
import { Fragment, type Node as PmNode, type NodeType } from '@tiptap/pm/model';

type Attrs = Record<string, unknown> | null;

export class NodeTemplates {
  private readonly byType = new Map<NodeType, Map<string, PmNode>>();
  private count = 0;

  // The empty node of a type with the attributes that `key` stands for (`attrs` being those).
  private template(type: NodeType, key: string, attrs: Attrs): PmNode {
    let forType = this.byType.get(type);
    if (!forType) this.byType.set(type, (forType = new Map()));
    let node = forType.get(key);
    if (!node) {
      forType.set(key, (node = type.create(attrs)));
      this.count++;
    }
    return node;
  }

  /** A node of content checked against its type, as `type.createChecked` makes it. */
  checked(type: NodeType, key: string, attrs: Attrs, content: readonly PmNode[]): PmNode {
    const fragment = Fragment.fromArray(content as PmNode[]);
    // What `createChecked` checks, with its words.
    if (!type.validContent(fragment)) throw new RangeError(`Invalid content for node ${type.name}: ${fragment.toString().slice(0, 50)}`);
    return this.template(type, key, attrs).copy(fragment);
  }

  /**
   * A node of the given content when it fits its type as it stands (what `type.createAndFill`
   * then gives), or null when the content would need filling in or does not fit.
   */
  fitting(type: NodeType, key: string, attrs: Attrs, content: readonly PmNode[]): PmNode | null {
    const fragment = Fragment.fromArray(content as PmNode[]);
    if (!type.contentMatch.matchFragment(fragment)?.validEnd) return null;
    return this.template(type, key, attrs).copy(fragment);
  }

  /** Forgets the nodes kept once there are more than `most`. */
  trim(most: number): void {
    if (this.count <= most) return;
    this.byType.clear();
    this.count = 0;
  }
}
