// The matches of a search, in document order, kept as typed arrays of their ends: a one-letter
// term in a large document has a hundred thousand of them, which as objects would take longer to
// make and to collect than to find. A match is made an object only when one is asked for.
// New memory is slow to fill the first time, which a list of that size is bound to: when every
// match has the same length (a plain term in text without inline nodes), only starts are kept.

export interface SearchMatch {
  from: number;
  to: number;
  // The pattern's match, for the groups of a replacement; none for a plain term.
  match?: RegExpExecArray;
}

export class MatchList {
  constructor(
    readonly length: number,
    readonly froms: Int32Array,
    // The ends, or null when each is its start and `span`.
    readonly tos: Int32Array | null,
    readonly span: number,
    // The pattern's match of each, or null when none has one.
    readonly groups: (RegExpExecArray | undefined)[] | null,
  ) {}

  from(i: number): number {
    return this.froms[i];
  }

  to(i: number): number {
    return this.tos ? this.tos[i] : this.froms[i] + this.span;
  }

  match(i: number): RegExpExecArray | undefined {
    return this.groups?.[i];
  }

  at(i: number): SearchMatch | undefined {
    if (!(i >= 0 && i < this.length)) return undefined;
    const match = this.groups?.[i];
    return match ? { from: this.from(i), to: this.to(i), match } : { from: this.from(i), to: this.to(i) };
  }

  // The index of the first match ending after `pos`.
  firstEndingAfter(pos: number): number {
    let lo = 0;
    let hi = this.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (this.to(mid) <= pos) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  }

  *[Symbol.iterator](): IterableIterator<SearchMatch> {
    for (let i = 0; i < this.length; i++) yield this.at(i)!;
  }
}

export const NO_MATCHES = new MatchList(0, new Int32Array(0), null, 0, null);

// The array of starts a list is made in, kept from one list to the next: each search of a
// one-letter term would otherwise grow one again, by steps, through new memory.
let spare: Int32Array | null = null;

// A list being made, its arrays doubled as they fill; the list made gets arrays of its length.
// Made with the number of matches it will hold at most, it takes arrays of that size and keeps
// them, rather than copy a list once more.
export class MatchBuilder {
  length = 0;
  private froms: Int32Array;
  private tos: Int32Array | null = null;
  // The length of every match so far, while they all have one; -1 before the first.
  private span = -1;
  private groups: (RegExpExecArray | undefined)[] | null = null;
  private readonly sized: boolean;

  constructor(capacity = 0) {
    this.sized = capacity > 0;
    if (this.sized) {
      this.froms = new Int32Array(capacity);
      return;
    }
    // A list made while another is (a block's own, within a document's) takes a new array.
    this.froms = spare ?? new Int32Array(64);
    spare = null;
  }

  private room(more: number): void {
    const need = this.length + more;
    if (need <= this.froms.length) return;
    let size = this.froms.length * 2;
    while (size < need) size *= 2;
    const grown = (from: Int32Array) => {
      const made = new Int32Array(size);
      made.set(from.subarray(0, this.length));
      return made;
    };
    this.froms = grown(this.froms);
    if (this.tos) this.tos = grown(this.tos);
  }

  // The ends kept one by one from now on: a match of another length comes.
  private keepEnds(): void {
    if (this.tos) return;
    const tos = new Int32Array(this.froms.length);
    for (let k = 0; k < this.length; k++) tos[k] = this.froms[k] + this.span;
    this.tos = tos;
  }

  // Whether matches of `span` characters keep their ends out of the list.
  private sameSpan(span: number): boolean {
    if (this.tos) return false;
    if (this.span < 0) this.span = span;
    if (this.span === span) return true;
    this.keepEnds();
    return false;
  }

  push(from: number, to: number, match?: RegExpExecArray): void {
    if (this.length === this.froms.length) this.room(1);
    this.froms[this.length] = from;
    if (!this.sameSpan(to - from)) this.tos![this.length] = to;
    if (match) (this.groups ??= [])[this.length] = match;
    this.length++;
  }

  // The matches `lo` to `hi` (not included) of a list, moved by `shift`.
  pushRange(list: MatchList, lo: number, hi: number, shift = 0): void {
    if (hi <= lo) return;
    this.room(hi - lo);
    const at = this.length;
    const count = hi - lo;
    this.froms.set(list.froms.subarray(lo, hi), at);
    if (list.tos || !this.sameSpan(list.span)) {
      this.keepEnds();
      const tos = this.tos!;
      if (list.tos) tos.set(list.tos.subarray(lo, hi), at);
      else for (let k = 0; k < count; k++) tos[at + k] = list.froms[lo + k] + list.span;
    }
    this.length += count;
    if (shift) {
      const { froms, tos } = this;
      for (let k = at; k < this.length; k++) froms[k] += shift;
      if (tos) for (let k = at; k < this.length; k++) tos[k] += shift;
    }
    const { groups } = list;
    if (!groups) return;
    for (let i = lo; i < hi; i++) if (groups[i]) (this.groups ??= [])[at + i - lo] = groups[i];
  }

  done(): MatchList {
    const { length, froms, tos, groups } = this;
    const span = Math.max(0, this.span);
    if (this.sized) return length ? new MatchList(length, froms.subarray(0, length), tos && tos.subarray(0, length), span, groups) : NO_MATCHES;
    if (!spare || spare.length < froms.length) spare = froms;
    if (!length) return NO_MATCHES;
    return new MatchList(length, froms.slice(0, length), tos && tos.slice(0, length), span, groups);
  }
}

// Two lists in document order, merged.
export function mergedMatches(a: MatchList, b: MatchList): MatchList {
  if (!b.length) return a;
  if (!a.length) return b;
  const out = new MatchBuilder();
  let i = 0;
  for (let j = 0; j < b.length; j++) {
    let k = i;
    while (k < a.length && a.froms[k] <= b.froms[j]) k++;
    out.pushRange(a, i, k);
    out.pushRange(b, j, j + 1);
    i = k;
  }
  out.pushRange(a, i, a.length);
  return out.done();
}
