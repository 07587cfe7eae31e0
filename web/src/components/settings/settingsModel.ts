// The settings page's categories, rows and search, as data.
import type { LauncherSettings } from "../../logic/records";
import { defaultLauncherState } from "../../logic/state";

export type CategoryId = "appearance" | "skin" | "instances" | "connections" | "downloads" | "data";
type Key = keyof LauncherSettings;

export interface Category {
  id: CategoryId;
  name: string;
  keys: readonly Key[];
}

export const settingsCategories: readonly Category[] = [
  { id: "appearance", name: "Darstellung", keys: ["glass", "accent", "motion"] },
  { id: "skin", name: "Skin & Profil", keys: ["skinTracking", "skinNameplate", "skinAnimationStrength"] },
  { id: "instances", name: "Instanzen & Mods", keys: ["defaultMemory", "defaultLumoPack", "disabledPresetMods", "snapshots"] },
  { id: "connections", name: "Discord & Updates", keys: ["discordPresence", "updateChecks"] },
  { id: "downloads", name: "Downloads", keys: [] },
  { id: "data", name: "Dateien & Diagnose", keys: [] },
];

/** One change that puts every key of the category back to the default document's value. */
export function resetChange(category: Category): Partial<LauncherSettings> {
  const defaults = defaultLauncherState.settings;
  const change: Record<string, unknown> = {};
  for (const key of category.keys) change[key] = structuredClone(defaults[key]);
  return change as Partial<LauncherSettings>;
}

export const hasReset = (category: Category) => category.keys.length > 0;

type SwitchKey = "motion" | "skinTracking" | "defaultLumoPack" | "snapshots" | "discordPresence" | "updateChecks";

export type Control =
  | { kind: "wizard" }
  | { kind: "transparency" }
  | { kind: "accent" }
  | { kind: "switch"; key: SwitchKey }
  | { kind: "slider"; key: "skinAnimationStrength" | "defaultMemory"; min: number; max: number; step: number; label: (value: number) => string };

export interface SettingRow {
  category: CategoryId;
  title: string;
  description: string;
  control: Control;
}

export const settingRows: readonly SettingRow[] = [
  { category: "appearance", title: "Einrichtung erneut öffnen", description: "Hintergrund und Grundeinstellungen mit Vorschau auswählen.", control: { kind: "wizard" } },
  { category: "appearance", title: "Hintergrund-Transparenz", description: "Mehr Desktop durchscheinen lassen. Texte und Dialoge bleiben klar lesbar.", control: { kind: "transparency" } },
  { category: "appearance", title: "Akzentfarbe", description: "Eisblau ist der Kest-Standard. Die Oberfläche passt sich sofort an.", control: { kind: "accent" } },
  { category: "appearance", title: "Sanfte Bewegung", description: "Übergänge und Animationen. Reduzierte Bewegung im System wird zusätzlich berücksichtigt.", control: { kind: "switch", key: "motion" } },
  {
    category: "skin",
    title: "Animationsstärke",
    description: "Von ruhiger Standpose bis zu deutlicheren, natürlichen Bewegungen.",
    control: { kind: "slider", key: "skinAnimationStrength", min: 0, max: 1.5, step: 0.05, label: (value) => `${Math.round(value * 100)}%` },
  },
  { category: "skin", title: "Mausverfolgung", description: "Der Kopf folgt sanft dem Mauszeiger. Die Kamera bleibt fest.", control: { kind: "switch", key: "skinTracking" } },
  {
    category: "instances",
    title: "Standard-Arbeitsspeicher",
    description: "Vorgabe für neue Instanzen. Bestehende Instanzen behalten ihre eigene Einstellung; Prism übernimmt sie bei der Einrichtung.",
    control: { kind: "slider", key: "defaultMemory", min: 2, max: 32, step: 1, label: (value) => `${value} GB` },
  },
  { category: "instances", title: "Kest Essentials standardmäßig aktivieren", description: "Performance- und Komfortmods passend zu Version und Loader hinzufügen.", control: { kind: "switch", key: "defaultLumoPack" } },
  { category: "instances", title: "Snapshots zuerst anzeigen", description: "Startfilter der Minecraft-Versionsauswahl. Releases und ältere Versionen bleiben jederzeit auswählbar.", control: { kind: "switch", key: "snapshots" } },
  { category: "connections", title: "Discord-Spielanzeige", description: "Zeigt „Im Launcher“ / „Idling“. Keine Spielernamen oder Serveradressen werden geteilt.", control: { kind: "switch", key: "discordPresence" } },
  { category: "connections", title: "Automatisch nach Updates suchen", description: "Signierte Updates prüfen. Die Installation startest du ausdrücklich selbst.", control: { kind: "switch", key: "updateChecks" } },
];

export const accentSwatches = [
  { id: "ice", name: "Eisblau", colour: "#83b3ff" },
  { id: "violet", name: "Violett", colour: "#b39bff" },
  { id: "rose", name: "Rosé", colour: "#f19cbb" },
] as const;

/** Rows of every category whose title and description contain the search text; none for an empty search. */
export function searchRows(text: string): SettingRow[] | undefined {
  const needle = text.trim().toLocaleLowerCase("de");
  if (!needle) return undefined;
  return settingRows.filter((row) => `${row.title} ${row.description}`.toLocaleLowerCase("de").includes(needle));
}

export const transparencyOf = (glass: number) => Math.round((100 - glass) * 100) / 100;
