import { describe, expect, it } from "vitest";
import { document } from "./fixtures/documents";
import { invalidMember, STATE_DAMAGED } from "./messages";
import { failure, ok, type Result } from "./result";
import {
  createInstance,
  defaultLauncherState,
  desktopStateStore,
  loadLauncherState,
  previewStateStore,
  saveLauncherState,
  STORAGE_KEY,
  type StateCommands,
  type StateStore,
} from "./state";

function memoryStore(text: string | null) {
  const writes: string[] = [];
  const store: StateStore = {
    read: async () => ok(text),
    write: async (json) => {
      writes.push(json);
      return ok(null);
    },
  };
  return { store, writes };
}

function fakeStorage(refuse = false) {
  const entries = new Map<string, string>();
  return {
    entries,
    getItem: (key: string) => entries.get(key) ?? null,
    setItem: (key: string, value: string) => {
      if (refuse) throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
      entries.set(key, value);
    },
  };
}

const stored = (change: (doc: Record<string, any>) => void) => {
  const doc = document() as Record<string, any>;
  change(doc);
  return JSON.stringify(doc);
};

describe("loading the state document", () => {
  it.each([{ text: null }, { text: "" }])("gives a fresh default document for $text and writes nothing", async ({ text }) => {
    const { store, writes } = memoryStore(text);
    const loaded = await loadLauncherState(store);
    expect(loaded).toEqual({ ok: true, value: defaultLauncherState });
    expect(loaded.ok && loaded.value).not.toBe(defaultLauncherState);
    expect(writes).toEqual([]);
  });

  it("fails with the JSON reader's text for a text that is not JSON", async () => {
    let readerText = "";
    try {
      JSON.parse("{\"schemaVersion\": 1,");
    } catch (error) {
      readerText = (error as Error).message;
    }
    expect(await loadLauncherState(memoryStore("{\"schemaVersion\": 1,").store)).toEqual(failure(readerText));
  });

  it.each([
    { case: "schemaVersion 2", change: (d: any) => (d.schemaVersion = 2) },
    { case: "a name of 49 after trimming", change: (d: any) => (d.instances[0].name = ` ${"x".repeat(49)} `) },
    { case: "memory 4.5", change: (d: any) => (d.instances[0].memory = 4.5) },
    { case: "7 history entries", change: (d: any) => (d.settings.bannerHistory = Array(7).fill(d.settings.bannerHistory[0])) },
    { case: "a custom banner without pixels", change: (d: any) => (d.settings.banner.preset = "custom") },
  ])("fails with the schema text for $case", async ({ change }) => {
    const { store, writes } = memoryStore(stored(change));
    expect(await loadLauncherState(store)).toEqual(failure(STATE_DAMAGED));
    expect(writes).toEqual([]);
  });

  it("passes the text of load_state on", async () => {
    const text = "Die lokale Konfiguration überschreitet 32 MB und wurde nicht geladen.";
    const store: StateStore = { read: async () => failure(text), write: async () => ok(null) };
    expect(await loadLauncherState(store)).toEqual(failure(text));
  });

  it.each([
    { case: "glass 96 without appearanceRevision", settings: { glass: 96 }, glass: 82 },
    { case: "glass 96 with appearanceRevision 2", settings: { glass: 96, appearanceRevision: 2 }, glass: 96 },
    { case: "glass 95 without appearanceRevision", settings: { glass: 95 }, glass: 95 },
  ])("migrates $case", async ({ settings, glass }) => {
    const text = stored((d) => {
      delete d.settings.appearanceRevision;
      Object.assign(d.settings, settings);
    });
    const loaded = await loadLauncherState(memoryStore(text).store);
    if (!loaded.ok) throw new Error(loaded.message);
    expect(loaded.value.settings.glass).toBe(glass);
    expect(loaded.value.settings.appearanceRevision).toBe(2);

    const { store, writes } = memoryStore(null);
    await saveLauncherState(loaded.value, store);
    expect(JSON.parse(writes[0]!).settings).toMatchObject({ glass, appearanceRevision: 2 });
  });

  it("loads trimmed names and without unknown members, and saves them so, compactly", async () => {
    const text = stored((d) => {
      d.instances[0].name = "  Meine Welt \n";
      d.instances[0].favourite = true;
      d.settings.theme = "dark";
      d.future = { anything: 1 };
    });
    const loaded = await loadLauncherState(memoryStore(text).store);
    if (!loaded.ok) throw new Error(loaded.message);
    const { store, writes } = memoryStore(null);
    expect(await saveLauncherState(loaded.value, store)).toEqual(ok(null));
    expect(writes).toEqual([JSON.stringify(document())]);
    expect(writes[0]).not.toMatch(/\s(?=")|favourite|theme|future/);
  });

  it("counts a settings record without onboardingDone as onboarded", async () => {
    const loaded = await loadLauncherState(memoryStore(stored((d) => delete d.settings.onboardingDone)).store);
    expect(loaded.ok && loaded.value.settings.onboardingDone).toBe(true);
  });
});

describe("saving the state document", () => {
  it("writes nothing and fails with the check's text for an invalid document", async () => {
    const doc = document();
    doc.settings.defaultMemory = 33;
    const { store, writes } = memoryStore(null);
    expect(await saveLauncherState(doc, store)).toEqual(failure(invalidMember("settings.defaultMemory")));
    expect(writes).toEqual([]);
  });

  it("passes the text of save_state on", async () => {
    const store: StateStore = { read: async () => ok(null), write: async () => failure("Unbekanntes Konfigurationsformat.") };
    expect(await saveLauncherState(document(), store)).toEqual(failure("Unbekanntes Konfigurationsformat."));
  });
});

describe("the two stores", () => {
  it("uses load_state and save_state in desktop mode", async () => {
    const calls: [string, object][] = [];
    const call = (async (name: string, args: object): Promise<Result<unknown>> => {
      calls.push([name, args]);
      return ok(name === "load_state" ? JSON.stringify(document()) : null);
    }) as StateCommands;
    const store = desktopStateStore(call);
    const loaded = await loadLauncherState(store);
    expect(loaded.ok).toBe(true);
    await saveLauncherState(document(), store);
    expect(calls).toEqual([["load_state", {}], ["save_state", { json: JSON.stringify(document()) }]]);
  });

  it("keeps the preview's document in local storage under its key", async () => {
    const storage = fakeStorage();
    const store = previewStateStore(storage);
    expect(await loadLauncherState(store)).toEqual(ok(defaultLauncherState));
    expect(await saveLauncherState(document(), store)).toEqual(ok(null));
    expect([...storage.entries]).toEqual([[STORAGE_KEY, JSON.stringify(document())]]);
    expect(STORAGE_KEY).toBe("lumo.state.v1");
    expect(await loadLauncherState(store)).toEqual(ok(document()));
  });

  it("fails the save when local storage refuses the write", async () => {
    expect(await saveLauncherState(document(), previewStateStore(fakeStorage(true)))).toEqual(
      failure("The quota has been exceeded."),
    );
  });
});

describe("createInstance", () => {
  it("makes a checked instance with a random version-4 UUID", () => {
    const first = createInstance("  Neue Welt  ", "1.21.1", "fabric");
    const second = createInstance("Neue Welt", "1.21.1", "fabric", "moon");
    if (!first.ok || !second.ok) throw new Error("not created");
    expect(first.value).toMatchObject({
      name: "Neue Welt",
      version: "1.21.1",
      loader: "fabric",
      memory: 4,
      cover: "alpine",
      content: [],
      lumoPack: false,
      lumoDisabled: [],
      missingPresetMods: [],
    });
    expect(second.value.cover).toBe("moon");
    expect(first.value.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(first.value.id).not.toBe(second.value.id);
    expect(new Date(first.value.createdAt).toISOString()).toBe(first.value.createdAt);
  });

  it("fails with the check's text", () => {
    expect(createInstance("x".repeat(49), "1.21.1", "fabric")).toEqual(failure(invalidMember("name")));
  });
});
