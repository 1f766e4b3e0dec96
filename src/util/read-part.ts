// The meta of a transaction that adds a part of a text being read to the end of the document.
// The parts make the document that reading the text at once makes, which no plugin mends
// (a state created from a document runs none of their follow-up transactions): plugins that
// repair what a change did may pass such a transaction by.
export const READ_PART = 'readPart';

export const isReadPart = (trs: readonly { getMeta(key: string): unknown }[]): boolean => trs.every((tr) => tr.getMeta(READ_PART) === true);
