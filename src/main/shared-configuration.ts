// A tab's state put back into the editor under the live state's configuration. States read
// apart each get a configuration of their own even with the same plugins, and the editor treats
// a state of another configuration as a new set of plugins: it compares the two documents in
// full, takes down every plugin view and builds it again. Under the same configuration a switch
// is a plain state update, which the plugin views are told about like any other.
import { EditorState } from '@tiptap/pm/state';

// What a state keeps besides its public interface: its configuration, whose fields are the
// built-in ones (document, selection, stored marks, scroll request) and one for each plugin's state.
interface StateInternals {
  config: { plugins: readonly unknown[]; fields: readonly { name: string }[] };
}
type OpenState = EditorState & StateInternals & Record<string, unknown>;

const internals = (state: EditorState): OpenState => state as OpenState;

/** Whether two states hold the same plugin instances in the same order. */
export function samePlugins(a: EditorState, b: EditorState): boolean {
  if (a.plugins === b.plugins) return true;
  return a.plugins.length === b.plugins.length && a.plugins.every((plugin, i) => plugin === b.plugins[i]);
}

/**
 * `saved` with the configuration of `live`, the state the editor shows: the same document,
 * selection and plugin states. Its scroll request is the live one, so that bringing it back
 * never scrolls to its selection. A state of other plugins is reconfigured, its missing plugin
 * states made anew.
 */
export function underLiveConfiguration(saved: EditorState, live: EditorState): EditorState {
  if (!samePlugins(saved, live)) return saved.reconfigure({ plugins: live.plugins });
  const from = internals(saved);
  const to = internals(live);
  const EditorStateClass = EditorState as unknown as new (config: StateInternals['config']) => OpenState;
  const state = new EditorStateClass(to.config);
  for (const { name } of to.config.fields) state[name] = from[name];
  state.scrollToSelection = to.scrollToSelection;
  return state;
}
