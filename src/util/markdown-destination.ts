// Written form of a link or image target.
//
// A target holding a blank, a control character or an angle bracket does not survive the
// bare form between parentheses (the reader would take the whole construct as text), so it
// is written between "<" and ">", where only "<", ">" and "\" need a backslash. Control
// characters cannot appear even there; they are percent-encoded as the reader would.

// eslint-disable-next-line no-control-regex
const NEEDS_POINTY = /[\s<>\u0000-\u001f\u007f]/;
// eslint-disable-next-line no-control-regex
const CONTROL = /[\u0000-\u001f\u007f]/g;

export function writeDestination(url: string, bareEscapes: RegExp): string {
  if (!NEEDS_POINTY.test(url)) return url.replace(bareEscapes, '\\$&').replace(ENTITY_AMPERSAND, '\\&');
  const encoded = url.replace(CONTROL, (c) => '%' + c.charCodeAt(0).toString(16).toUpperCase().padStart(2, '0'));
  return '<' + encoded.replace(/[<>\\]/g, '\\$&').replace(ENTITY_AMPERSAND, '\\&') + '>';
}

// A target that can be written as "<target>" with nothing else: a scheme, then no character
// that would end or break the angle-bracket form.
export function isAutolinkTarget(href: string): boolean {
  return /^\w+:/.test(href) && !NEEDS_POINTY.test(href);
}

// A "&" that begins a character reference would be read back as that character.
export const ENTITY_AMPERSAND = /&(?=#[0-9]{1,7};|#[xX][0-9a-fA-F]{1,6};|[A-Za-z][A-Za-z0-9]{1,31};)/g;

// A link or image title between double quotes: a backslash before each double quote, and before
// a backslash that the reader would otherwise take as an escape.
export function writeTitle(title: string): string {
  return ' "' + title.replace(/\\(?=[!-/:-@[-`{-~]|$)/g, '\\\\').replace(/"/g, '\\"').replace(ENTITY_AMPERSAND, '\\&') + '"';
}
