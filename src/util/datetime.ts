// Date formatting for the date shortcuts and the exports' date.
// One left-to-right pass: at each position the tokens are tried longest-meaningful first,
// and a replaced value is never scanned again, so "YYYYY" gives the year then "Y".

const pad2 = (n: number): string => String(n).padStart(2, '0');

const TOKENS: ReadonlyArray<[string, (d: Date) => string]> = [
  ['YYYY', (d) => String(d.getFullYear())],
  ['MM', (d) => pad2(d.getMonth() + 1)],
  ['DD', (d) => pad2(d.getDate())],
  ['HH', (d) => pad2(d.getHours())],
  ['mm', (d) => pad2(d.getMinutes())],
  ['ss', (d) => pad2(d.getSeconds())],
];

export function formatDate(fmt: string, date: Date = new Date()): string {
  let out = '';
  let i = 0;
  outer: while (i < fmt.length) {
    for (const [token, value] of TOKENS) {
      if (fmt.startsWith(token, i)) {
        out += value(date);
        i += token.length;
        continue outer;
      }
    }
    out += fmt[i];
    i += 1;
  }
  return out;
}
