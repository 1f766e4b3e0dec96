import { describe, expect, test } from 'vitest';
import { formatDate } from '../../src/util/datetime';

describe('formatDate', () => {
  const date = new Date(2024, 2, 7, 9, 5, 3);

  test.each([
    ['YYYY-MM-DD', '2024-03-07'],
    ['YYYY-MM-DD HH:mm:ss', '2024-03-07 09:05:03'],
    ['DD/MM/YYYY HH:mm', '07/03/2024 09:05'],
    ['YYYYY', '2024Y'],
    ['MMM', '03M'],
    ['YY', 'YY'],
    ['mm MM', '05 03'],
    ['hh dd yyyy', 'hh dd yyyy'],
    ['Le DD, à HHh', 'Le 07, à 09h'],
    ['', ''],
    ['**YYYY**', '**2024**'],
  ])('%j gives %j', (fmt, expected) => {
    expect(formatDate(fmt, date)).toBe(expected);
  });

  test('a replaced value is not scanned again', () => {
    // The year 2024 holds no token, but a format whose value looks like one must stay as it is.
    expect(formatDate('MMDD', new Date(2024, 11, 31))).toBe('1231');
  });

  test('the year is not padded and the date defaults to now', () => {
    expect(formatDate('YYYY', new Date(812, 0, 1))).toBe('812');
    expect(formatDate('YYYY')).toBe(String(new Date().getFullYear()));
  });
});
