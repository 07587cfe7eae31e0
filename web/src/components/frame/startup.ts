// Figures and texts of the start-up screen.
export const ASSET_TICKER = ["kest.svg", "artwork/overworld.png", "artwork/cherry-grove.png", "artwork/alpine-dusk.png"];
export const TICKER_MS = 65;
export const PREVIEW_LINK_MS = 1800;

export interface StartupFlags {
  loaded: boolean;
  configured: boolean;
  restoring: boolean;
}

export function startupProgress({ loaded, configured, restoring }: StartupFlags): number {
  return (loaded ? 40 : 0) + (configured ? 25 : 0) + (restoring ? 0 : 35);
}

export function startupStatus({ loaded, configured, restoring }: StartupFlags): string {
  if (!loaded) return "Instanzen und Einstellungen laden";
  if (!configured) return "Anmeldung vorbereiten";
  return restoring ? "Gespeicherte Sitzung prüfen" : "Dein Launcher ist bereit";
}
