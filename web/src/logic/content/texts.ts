// Fixed texts of content installation, switching and the imports.

// adding and installing
export const CHOOSE_TARGET_FIRST = "Wähle oben zuerst eine Zielinstanz aus oder erstelle eine neue.";
export const CHECKING_VERSIONS = "Version und Abhängigkeiten werden geprüft …";
export const otherVersionInstalled = (title: string) =>
  `Eine andere Version von ${title} ist bereits installiert. Erstelle für diesen Versionswechsel vorerst eine neue Instanz.`;
export const SAME_FILE_NAME = "Zwei Projekte verwenden denselben Dateinamen. Bitte verwende eine separate Instanz.";
export const addedInPreview = (title: string, dependencies: number) =>
  `${title}${dependencies > 0 ? ` und ${dependencies} Abhängigkeit(en)` : ""} zur Instanz hinzugefügt. Installation im Instanzmenü.`;
export const INSTALL_IN_DESKTOP_APP =
  "Dateien werden in der Desktop-App heruntergeladen. Diese Browser-Vorschau speichert deine Auswahl.";
export const DOWNLOADING = "Dateien werden heruntergeladen und geprüft …";
export const INSTALLED = "Dateien installiert und Prüfsummen kontrolliert.";
export const INSTALL_FAILED_PREFIX = "Installation fehlgeschlagen: ";
/** "1 Datei"; every other count keeps the plural it is shown with. */
export const fileCount = (count: number, plural = "Dateien") => `${count} ${count === 1 ? "Datei" : plural}`;
export const ENABLING = "Inhalte werden aktiviert …";
export const DISABLING = "Inhalte werden deaktiviert …";

// imports
export const CHECKING_MODPACK = "Modpack wird geprüft …";
export const READING_MODPACK = "Modpack wird eingelesen …";
export const IMPORT_FAILED_PREFIX = "Import fehlgeschlagen: ";
export const IMPORTED_FOR_DESKTOP = "Instanz importiert. Dateien können in der Desktop-App installiert werden.";
export const MODPACK_ADDED = "Modpack als eigene Instanz hinzugefügt.";
export const WRONG_FILE_KIND = "Bitte wähle eine .mrpack-, .kest.json- oder .lumo.json-Datei.";
export const CONFIGURATION_TOO_LARGE = "Die Konfiguration ist zu groß.";
export const ARCHIVE_TOO_LARGE = "Das Modpack ist größer als 64 MB. Bitte verwende ein kleineres .mrpack.";
export const UNPACKED_TOO_LARGE = "Das entpackte Modpack überschreitet das Größenlimit.";
export const OVERRIDES_TOO_LARGE =
  "Das Modpack enthält mehr als 2 MB eingebettete Dateien. Der Import größerer Pakete folgt später.";
export const NO_INDEX = "In dieser Datei fehlt modrinth.index.json.";
export const NO_GAME_VERSION = "Das Modpack enthält keine Minecraft-Version.";
export const NO_QUILT = "Quilt-Modpacks werden in dieser Version noch nicht unterstützt.";
export const BAD_FILE_PATH = "Das Modpack enthält einen ungültigen oder doppelten Dateipfad.";
export const FOREIGN_DOWNLOAD =
  "Dieses Modpack enthält Downloads außerhalb des Modrinth-CDNs. Diese werden derzeit nicht unterstützt.";
export const BAD_OVERRIDE_PATH = "Das Modpack enthält einen ungültigen Konfigurationspfad.";
export const NO_MRPACK = "Dieses Projekt stellt kein unterstütztes .mrpack bereit.";
export const UNSUPPORTED_SOURCE = "Nicht unterstützte Downloadquelle.";
export const DOWNLOAD_FAILED = "Der Modpack-Download ist fehlgeschlagen.";
export const DOWNLOAD_TOO_LARGE = "Dieses Modpack ist größer als 64 MB.";
export const DOWNLOAD_UNREADABLE = "Der Download konnte nicht gelesen werden.";
export const CHECKSUM_MISMATCH = "Die Prüfsumme des Modpacks stimmt nicht.";
