// Where a plain term starts in a long text, found with indexOf rather than the term's pattern:
// over a whole document's text with a hundred thousand matches it is several times quicker.
// Only for terms whose matches the two agree on: one searched with case, or of ASCII characters
// other than letters (case folding leaves them alone and folds nothing into them), and a single
// ASCII letter, which folding matches in its two cases only.

export type StartsOf = (text: string, visit: (start: number) => void) => void;

const NO_LETTERS = /^[\x20-\x40\x5b-\x60\x7b-\x7e]+$/;
const ONE_LETTER = /^[A-Za-z]$/;

export function plainStarts(term: string, caseSensitive: boolean): StartsOf | null {
  if (!term) return null;
  if (caseSensitive || NO_LETTERS.test(term)) return (text, visit) => startsOf(text, term, visit);
  if (ONE_LETTER.test(term)) return (text, visit) => startsOfEither(text, term.toLowerCase(), term.toUpperCase(), visit);
  return null;
}

// The starts of the term's matches that do not overlap, left to right, as the pattern finds them.
function startsOf(text: string, term: string, visit: (start: number) => void): void {
  for (let at = text.indexOf(term); at >= 0; at = text.indexOf(term, at + term.length)) visit(at);
}

// The places of either of two characters, in order.
function startsOfEither(text: string, a: string, b: string, visit: (start: number) => void): void {
  let x = text.indexOf(a);
  let y = text.indexOf(b);
  while (x >= 0 || y >= 0) {
    if (y < 0 || (x >= 0 && x < y)) {
      visit(x);
      x = text.indexOf(a, x + 1);
    } else {
      visit(y);
      y = text.indexOf(b, y + 1);
    }
  }
}
