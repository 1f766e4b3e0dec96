// Small builders of editor documents (JSON form) for the writer tests.
import type { JSONContent } from '@tiptap/core';

type MarkSpec = string | { type: string; attrs?: Record<string, unknown> };

export const t = (text: string, ...marks: MarkSpec[]): JSONContent => ({
  type: 'text',
  text,
  ...(marks.length ? { marks: marks.map((m) => (typeof m === 'string' ? { type: m } : m)) } : {}),
});
export const link = (href: string): MarkSpec => ({ type: 'link', attrs: { href } });
export const wiki = (name: string): MarkSpec => ({ type: 'link', attrs: { href: name + '.md', 'data-wikilink': 'true' } });
export const node = (type: string, attrs?: Record<string, unknown>, content?: JSONContent[]): JSONContent => ({
  type,
  ...(attrs ? { attrs } : {}),
  ...(content ? { content } : {}),
});
export const p = (...content: JSONContent[]): JSONContent => node('paragraph', undefined, content);
export const h = (level: number, ...content: JSONContent[]): JSONContent => node('heading', { level }, content);
export const li = (...content: JSONContent[]): JSONContent => node('listItem', undefined, content);
export const ul = (tight: boolean, ...items: JSONContent[]): JSONContent => node('bulletList', { tight }, items);
export const ol = (start: number, tight: boolean, ...items: JSONContent[]): JSONContent =>
  node('orderedList', { start, tight }, items);
export const task = (checked: boolean, ...content: JSONContent[]): JSONContent => node('taskItem', { checked }, content);
export const tasks = (...items: JSONContent[]): JSONContent => node('taskList', undefined, items);
export const quote = (...content: JSONContent[]): JSONContent => node('blockquote', undefined, content);
export const code = (text: string, language: string | null = null): JSONContent =>
  node('codeBlock', { language }, text ? [t(text)] : undefined);
export const hr = (): JSONContent => node('horizontalRule');
export const br = (): JSONContent => node('hardBreak');
export const img = (src: string, alt: string | null = null, title: string | null = null): JSONContent =>
  node('image', { src, alt, title });
export const fnRef = (label: string): JSONContent => node('footnoteReference', { label });
export const fnDef = (label: string, ...content: JSONContent[]): JSONContent =>
  node('footnoteDefinition', { label }, content.length ? content : undefined);
export const table = (...rows: JSONContent[]): JSONContent => node('table', undefined, rows);
export const tr = (...cells: JSONContent[]): JSONContent => node('tableRow', undefined, cells);
export const th = (...blocks: JSONContent[]): JSONContent => node('tableHeader', undefined, blocks);
export const td = (...blocks: JSONContent[]): JSONContent => node('tableCell', undefined, blocks);
export const tdSpan = (attrs: Record<string, unknown>, ...blocks: JSONContent[]): JSONContent =>
  node('tableCell', attrs, blocks);
export const doc = (...content: JSONContent[]): JSONContent => ({ type: 'doc', content });
