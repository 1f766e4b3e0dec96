export interface Example {
  markdown: string;
  html: string;
  section: string;
  number: number;
}
export interface Verdict {
  number: number;
  section: string;
  source: string;
  written: string;
  again: string;
  before: string;
  after: string;
  kept: boolean;
  stable: boolean;
}
export function meaningOf(html: string, document: Document): string;
export const INTENDED_CHANGES: Record<number, string>;
export function exampleText(example: Example): string;
export function judge(
  run: { number: number; section: string; source: string; written: string; again: string; sourceHtml: string; writtenHtml: string },
  document: Document,
): Verdict;
