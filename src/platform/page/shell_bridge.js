// Installed by the shell at document start in the top frame of our own page: the call
// function, the event subscription, the drag region and the desktop-mode marker.
(() => {
  const token = "@TOKEN@";
  const post = window.webkit.messageHandlers.kest;
  const listeners = new Map();
  const MOVE_STARTED = "kest://move-started";
  let moved = false; // a move began since the last press
  let runStart = 0; // the engine's count of presses before our run

  // the reply: {"ok": value} or {"err": text}
  const settle = (reply) => {
    const parsed = JSON.parse(reply);
    if ("err" in parsed) throw parsed.err;
    return parsed.ok;
  };
  const text = (error) => String(error && error.message ? error.message : error);
  const failed = (error) => {
    throw text(error);
  };

  // A plain promise chain rather than an async function: no frame of its own on every call.
  function invoke(name, args) {
    try {
      const line = typeof name === "string" && !name.includes("\n") ? name : String(name).replace(/\n/g, " ");
      // one string: token, name and the arguments' JSON, separated by line feeds
      return post.postMessage(token + "\n" + line + "\n" + JSON.stringify(args ?? {})).then(settle, failed);
    } catch (error) {
      return Promise.reject(text(error));
    }
  }

  async function listen(event, handler) {
    const id = await invoke("plugin:event|listen", { event, target: { kind: "Any" }, handler: 0 });
    if (!listeners.has(event)) listeners.set(event, new Map());
    listeners.get(event).set(id, handler);
    return async () => {
      listeners.get(event)?.delete(id);
      await invoke("plugin:event|unlisten", { event, eventId: id });
    };
  }

  function dispatch(event, payload) {
    if (event === MOVE_STARTED) moved = true;
    const handlers = listeners.get(event);
    if (!handlers) return;
    for (const [id, handler] of handlers) {
      try {
        handler({ event, id, payload });
      } catch (error) {
        console.error(error);
      }
    }
  }

  // A press on an element marked as drag region moves the window; a double press toggles maximise.
  // The engine keeps counting presses across a maximise (3, 4, ...), so every second press of a
  // run is the second press of a double click. A move ends a run: the window manager takes its
  // release, and the engine would count a press soon after at the same place of the page as the
  // run's next one. The shell says when a move began; the next press starts a new run.
  window.addEventListener(
    "mousedown",
    (e) => {
      if (e.button !== 0 || e.detail < 1) return;
      if (moved || e.detail === 1) {
        runStart = e.detail - 1;
        moved = false;
      }
      if (!(e.target instanceof Element) || !e.target.hasAttribute("data-kest-drag-region")) return;
      if ((e.detail - runStart) % 2 === 0) {
        invoke("plugin:window|internal_toggle_maximize", {}).catch(() => {});
      } else {
        invoke("plugin:window|start_dragging", {}).catch(() => {});
      }
    },
    true,
  );

  Object.defineProperty(window, "__KEST_SHELL__", {
    value: Object.freeze({ invoke, listen, dispatch }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
