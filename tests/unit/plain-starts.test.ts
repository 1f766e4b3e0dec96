import { describe, expect, it } from 'vitest';
import { escapeRegExp } from '../../src/extensions/search-replace';
import { plainStarts } from '../../src/extensions/plain-starts';

// The starts the term's own pattern finds, as the search does without the quick way.
function patternStarts(text: string, term: string, caseSensitive: boolean): number[] {
  const pattern = new RegExp(escapeRegExp(term), caseSensitive ? 'g' : 'gi');
  const starts: number[] = [];
  while (pattern.test(text)) starts.push(pattern.lastIndex - term.length);
  return starts;
}

describe('the starts of a plain term found without its pattern', () => {
  // Characters that case folding could be thought to take for an ASCII letter: the Kelvin sign,
  // the long s, the sharp s, the dotted capital I, the micro sign.
  const text = 'eE ée Ee. kK\u212A sSſß iIİı µΜμ aaaa a.a... 12-12 $1 $$ e';
  it.each([
    ['e', false],
    ['E', false],
    ['k', false],
    ['s', false],
    ['i', false],
    ['e', true],
    ['Ee', true],
    ['aa', true],
    ['.', false],
    ['..', false],
    ['12-', false],
    ['$', false],
    [' ', false],
  ] as const)('%j (with case: %s) is found where its pattern finds it', (term, caseSensitive) => {
    const starts = plainStarts(term, caseSensitive);
    expect(starts).not.toBeNull();
    const found: number[] = [];
    starts!(text, (at) => found.push(at));
    expect(found).toEqual(patternStarts(text, term, caseSensitive));
    expect(found.length).toBeGreaterThan(0);
  });

  it.each(['ee', 'é', 'µ', 'ſ', 'de', 'a1'])('%j without case is left to its pattern', (term) => {
    expect(plainStarts(term, false)).toBeNull();
  });
});
