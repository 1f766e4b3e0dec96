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
  if (!NEEDS_POINTY.test(url)) return url.replace(bareEscapes, '\\$&');
  const encoded = url.replace(CONTROL, (c) => '%' + c.charCodeAt(0).toString(16).toUpperCase().padStart(2, '0'));
  return '<' + encoded.replace(/[<>\\]/g, '\\$&') + '>';
}

// A target that can be written as "<target>" with nothing else: a scheme, then no character
// that would end or break the angle-bracket form.
export function isAutolinkTarget(href: string): boolean {
  return /^\w+:/.test(href) && !NEEDS_POINTY.test(href);
}
