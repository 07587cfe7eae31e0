// The interface's fixed texts for its own checks, the catalogue and the resolution.

// state document
export const STATE_DAMAGED =
  "Die gespeicherten Daten sind beschädigt oder stammen aus einer anderen Version. Sie wurden nicht überschrieben.";
export const CUSTOM_BANNER_PIXELS = "Für ein eigenes Banner fehlen die Bildpunkte.";
export const SAVE_FAILED_PREFIX = "Speichern fehlgeschlagen: ";
export const missingMember = (path: string) => `Pflichtangabe fehlt: ${path}.`;
export const invalidMember = (path: string) => `Ungültiger Wert: ${path}.`;

// catalogue
export const TOO_MANY_REQUESTS = "Zu viele Anfragen. Bitte versuche es gleich noch einmal.";
export const catalogueUnreachable = (status: number) => `Modrinth ist gerade nicht erreichbar (${status}).`;
export const BAD_PROVIDER_FILE_NAME = "Ungültiger Dateiname vom Anbieter.";
export const REQUEST_TIMED_OUT = "Zeitüberschreitung: Modrinth hat nicht innerhalb von 15 Sekunden geantwortet.";

// resolution and preset pack
export const MODS_NEED_LOADER = "Für Mods brauchst du eine Instanz mit Fabric, Forge oder NeoForge.";
export const versionConflict = (title: string) =>
  `Versionskonflikt bei ${title}: zwei Abhängigkeiten benötigen unterschiedliche Dateien.`;
export const TOO_DEEP = "Das Projekt hat zu viele verschachtelte Abhängigkeiten.";
export const NO_FITTING_VERSION_PREFIX = "Keine passende Version";
export const noFittingVersion = (title: string, version: string, loader: string) =>
  `${NO_FITTING_VERSION_PREFIX} von ${title} für ${version} / ${loader}.`;
export const NO_CHECKABLE_FILE = "Der Anbieter liefert keine prüfbare Datei.";
export const UNRESOLVABLE_DEPENDENCY = "Eine erforderliche Abhängigkeit kann nicht automatisch aufgelöst werden.";
export const invalidProviderData = (title: string) =>
  `Modrinth liefert ungültige Angaben zu ${title}. Der Inhalt wurde nicht übernommen.`;
export const presetNotLoaded = (name: string) => `Modrinth konnte ${name} nicht laden. Bitte erneut versuchen.`;
export const presetConflict = (name: string) =>
  `Versionskonflikt bei ${name}: zwei Mods benötigen unterschiedliche Dateien einer Abhängigkeit.`;
export const presetProgress = (name: string) => `${name}: passende Version suchen …`;
export const PRESET_ASSEMBLING = "Kest Essentials wird zusammengestellt …";
