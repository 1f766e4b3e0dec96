// Shared by the workspace and start-up suites: waiting for the page's start-up, bounded polling.

export const EDITOR = `document.querySelector('#editor .ProseMirror').editor`;
export const config = (app) => JSON.parse(app.readConfig() ?? '{}');

export async function ready(app) {
  await app.waitFor('!!window.pennaro', 15000);
  await app.evaluate('window.pennaro.started');
}

// Commands sent without waiting for their reply land a moment later: polls a check, bounded.
export async function eventually(check, timeoutMs = 3000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      return check();
    } catch (error) {
      if (Date.now() >= deadline) throw error;
      await new Promise((r) => setTimeout(r, 100));
    }
  }
}
