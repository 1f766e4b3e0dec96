// The host and the shell reject with their text; anything else thrown on the way is shown by
// its message, so that an alert never reads "Error: …" twice.
export function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
