// The host and the shell reject with their text; anything else thrown on the way is shown by
// its message, so that an alert never reads "Error: …" twice.
export function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** A failed action's message box, drawn with the warning icon (plain notices keep the information icon). */
export function alertFailure(message: string): void {
  (window.alert as (message: string, kind?: string) => void)(message, 'warning');
}
