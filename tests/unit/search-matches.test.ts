import { describe, expect, it } from 'vitest';
import { MatchBuilder, MatchList, mergedMatches } from '../../src/extensions/search-matches';

const spans = (list: MatchList): string[] => Array.from(list, (m) => `${m.from}-${m.to}${m.match ? `:${m.match[0]}` : ''}`);

const group = (text: string): RegExpExecArray => /.+/.exec(text)!;

function listOf(from: number, count: number, step: number, match?: (i: number) => RegExpExecArray | undefined): MatchList {
  const made = new MatchBuilder();
  for (let i = 0; i < count; i++) made.push(from + i * step, from + i * step + 2, match?.(i));
  return made.done();
}

describe('a list of matches', () => {
  it('keeps every match pushed past the room it starts with, and their pattern matches', () => {
    const list = listOf(10, 1000, 3, (i) => (i % 400 === 0 ? group(`m${i}`) : undefined));
    expect(list).toHaveLength(1000);
    expect([list.from(999), list.to(999)]).toEqual([10 + 999 * 3, 12 + 999 * 3]);
    expect([0, 400, 800].map((i) => list.match(i)?.[0])).toEqual(['m0', 'm400', 'm800']);
    expect(list.match(1)).toBeUndefined();
    expect(list.at(1000)).toBeUndefined();
    expect(list.at(-1)).toBeUndefined();
  });

  it('is not changed by lists made after it or while it is made', () => {
    const outer = new MatchBuilder();
    outer.push(1, 2);
    const inner = listOf(100, 200, 2);
    for (let i = 0; i < 100; i++) outer.push(3 + i, 4 + i);
    const first = outer.done();
    const later = listOf(500, 300, 1);
    expect(spans(first).slice(0, 2)).toEqual(['1-2', '3-4']);
    expect(first).toHaveLength(101);
    expect(spans(inner)[199]).toBe('498-500');
    expect(spans(later)[0]).toBe('500-502');
  });

  it('copies a range of another list moved by a shift, with its pattern matches', () => {
    const source = listOf(0, 5, 10, (i) => group(`g${i}`));
    const made = new MatchBuilder();
    made.push(1, 2);
    made.pushRange(source, 1, 4, 100);
    made.pushRange(source, 4, 4, 100);
    expect(spans(made.done())).toEqual(['1-2', '110-112:g1', '120-122:g2', '130-132:g3']);
  });

  // Lists whose matches all have one length keep no ends: each way of mixing them keeps every end.
  it.each([
    ['one length, then another', [[0, 2], [5, 7], [9, 12]], [[20, 22]]],
    ['another length first', [[0, 3]], [[20, 22], [30, 32]]],
    ['one length in both', [[0, 2], [4, 6]], [[20, 22], [30, 32]]],
    ['the same length, other ends', [[0, 2]], [[20, 21], [30, 33]]],
  ])('keeps the ends of matches of different lengths: %s', (_, first, second) => {
    const of = (pairs: number[][]) => {
      const made = new MatchBuilder();
      for (const [from, to] of pairs) made.push(from, to);
      return made.done();
    };
    const want = [...first, ...second.map(([from, to]) => [from + 100, to + 100])].map(([from, to]) => `${from}-${to}`);
    for (const sized of [0, 10]) {
      const made = new MatchBuilder(sized);
      made.pushRange(of(first), 0, first.length);
      made.pushRange(of(second), 0, second.length, 100);
      expect(spans(made.done())).toEqual(want);
    }
    expect(spans(of([...first, ...second]))).toEqual([...first, ...second].map(([from, to]) => `${from}-${to}`));
  });

  it.each([
    ['the second inside the first', [0, 10, 20, 30], [15, 25], ['0', '10', '15', '20', '25', '30']],
    ['the second before the first', [10, 20], [0, 5], ['0', '5', '10', '20']],
    ['the second after the first', [0, 5], [10, 20], ['0', '5', '10', '20']],
    ['an empty second', [0, 5], [], ['0', '5']],
    ['an empty first', [], [1], ['1']],
  ])('is merged in document order with another: %s', (_, a, b, want) => {
    const of = (starts: number[]) => {
      const made = new MatchBuilder();
      for (const at of starts) made.push(at, at + 1);
      return made.done();
    };
    expect(Array.from(mergedMatches(of(a), of(b)), (m) => String(m.from))).toEqual(want);
  });

  it('finds the first match ending after a position', () => {
    const list = listOf(0, 4, 10);
    expect([-1, 0, 1, 2, 11, 12, 35, 40].map((pos) => list.firstEndingAfter(pos))).toEqual([0, 0, 0, 1, 1, 2, 4, 4]);
  });
});
