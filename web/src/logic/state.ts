// Loading and saving the state document: through the shell's state file in desktop mode, through
// the page's local storage in the browser preview.
import { STATE_DAMAGED } from "./messages";
import {
  checkLauncherInstance,
  checkLauncherState,
  type Cover,
  type LauncherInstance,
  type LauncherState,
  type Loader,
} from "./records";
import { errorText, failure, ok, type Result } from "./result";

export const STORAGE_KEY = "lumo.state.v1";

export const defaultLauncherState: LauncherState = deepFreeze({
  schemaVersion: 1,
  instances: [],
  settings: {
    bannerHistory: [],
    onboardingDone: false,
    glass: 75,
    appearanceRevision: 2,
    motion: true,
    snapshots: false,
    displayName: "Spieler",
    defaultLumoPack: true,
    discordPresence: true,
    skinTracking: true,
    skinNameplate: true,
    skinAnimationStrength: 1,
    accent: "ice",
    defaultMemory: 4,
    disabledPresetMods: [],
    updateChecks: true,
  },
});

function deepFreeze<T>(value: T): T {
  if (typeof value === "object" && value !== null) {
    for (const member of Object.values(value)) deepFreeze(member);
    Object.freeze(value);
  }
  return value;
}

export function freshDefaultState(): LauncherState {
  return structuredClone(defaultLauncherState);
}

// Random version-4 UUID; crypto.randomUUID exists only in secure contexts.
export function randomUuid(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6]! & 0x0f) | 0x40;
  bytes[8] = (bytes[8]! & 0x3f) | 0x80;
  const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

export function createInstance(
  name: string,
  version: string,
  loader: Loader,
  cover: Cover = "alpine",
): Result<LauncherInstance> {
  return checkLauncherInstance({
    id: randomUuid(),
    name,
    version,
    loader,
    memory: 4,
    cover,
    createdAt: new Date().toISOString(),
    content: [],
  });
}

// Documents from before the appearance revision stored the old default opacity 96.
export function migrateState(value: unknown): unknown {
  if (typeof value !== "object" || value === null) return value;
  const settings = (value as { settings?: unknown }).settings;
  if (typeof settings !== "object" || settings === null || Array.isArray(settings)) return value;
  const record = settings as Record<string, unknown>;
  if (record.appearanceRevision === undefined && record.glass === 96) record.glass = 82;
  return value;
}

/** Where the document text lives: the shell's state file or the preview's local storage. */
export interface StateStore {
  read(): Promise<Result<string | null>>;
  write(text: string): Promise<Result<null>>;
}

/** The two commands the desktop store needs, as the bridge's call function offers them. */
export type StateCommands = {
  (name: "load_state", args: Record<string, never>): Promise<Result<string | null>>;
  (name: "save_state", args: { json: string }): Promise<Result<null>>;
};

export function desktopStateStore(call: StateCommands): StateStore {
  return {
    read: () => call("load_state", {}),
    write: (json) => call("save_state", { json }),
  };
}

export function previewStateStore(storage: Pick<Storage, "getItem" | "setItem">): StateStore {
  return {
    read: async () => {
      try {
        return ok(storage.getItem(STORAGE_KEY));
      } catch (reason) {
        return failure(errorText(reason));
      }
    },
    write: async (text) => {
      try {
        storage.setItem(STORAGE_KEY, text);
        return ok(null);
      } catch (reason) {
        return failure(errorText(reason));
      }
    },
  };
}

export async function loadLauncherState(store: StateStore): Promise<Result<LauncherState>> {
  const stored = await store.read();
  if (!stored.ok) return stored;
  if (stored.value === null || stored.value === "") return ok(freshDefaultState());
  let parsed: unknown;
  try {
    parsed = JSON.parse(stored.value);
  } catch (reason) {
    return failure(errorText(reason));
  }
  const checked = checkLauncherState(migrateState(parsed));
  return checked.ok ? checked : failure(STATE_DAMAGED);
}

export async function saveLauncherState(state: LauncherState, store: StateStore): Promise<Result<null>> {
  const checked = checkLauncherState(state);
  if (!checked.ok) return checked;
  return store.write(JSON.stringify(checked.value));
}
