// Recording stand-in for the shell's page-side bridge, installed before the interface script runs.
// A test sets window.__STAND_IN_REPLIES__ first: command name → {ok: value} | {err: text} | "hold".
// Held calls wait until the test releases them with window.__standIn.release(name, reply).
(() => {
  const defaults = {
    load_state: { ok: null },
    save_state: { ok: null },
    window_action: { ok: null },
    auth_configuration: { ok: { configured: true, clientId: null, previewAllowed: true } },
    restore_account: { ok: null },
    get_game_manifest: { ok: { versions: [{ id: "26.3", type: "release" }] } },
    discord_presence_status: { ok: "disabled" },
  };
  const replies = { ...defaults, ...(window.__STAND_IN_REPLIES__ ?? {}) };
  const calls = [];
  const held = [];
  let nextListener = 1;

  function answer(reply) {
    return "err" in reply ? Promise.reject(reply.err) : Promise.resolve(structuredClone(reply.ok ?? null));
  }

  function invoke(name, args) {
    calls.push({ name, args: structuredClone(args ?? {}), at: performance.now() });
    if (name === "plugin:event|listen") return Promise.resolve(nextListener++);
    const reply = replies[name] ?? { ok: null };
    if (reply === "hold") return new Promise((resolve) => held.push({ name, resolve }));
    return answer(reply);
  }

  const listeners = new Map();
  async function listen(event, handler) {
    const id = await invoke("plugin:event|listen", { event });
    listeners.set(id, { event, handler });
    return async () => {
      listeners.delete(id);
      await invoke("plugin:event|unlisten", { eventId: id });
    };
  }

  window.__standIn = {
    calls,
    setReply(name, reply) {
      replies[name] = reply;
    },
    /** Sends a back-end event to the page's listeners of that name. */
    emit(event, payload) {
      for (const [id, listener] of listeners) if (listener.event === event) listener.handler({ event, id, payload });
    },
    release(name, reply) {
      const index = held.findIndex((call) => call.name === name);
      if (index < 0) return false;
      const [call] = held.splice(index, 1);
      call.resolve(answer(reply));
      return true;
    },
  };
  window.__KEST_SHELL__ = Object.freeze({ invoke, listen, dispatch() {} });
})();
