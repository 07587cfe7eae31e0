#pragma once
// Fixed texts of the content commands and the version list.

namespace content::msg {

inline constexpr const char* kInvalidPath = "Ungültiger Dateipfad.";
inline constexpr const char* kUnsafePath = "Unsicherer Dateipfad im Modpack.";
inline constexpr const char* kNotContentFolder = "Nur Mods, Shader und Ressourcenpakete werden synchronisiert.";

inline constexpr const char* kTargetIsFolder = "Ein Zielpfad ist bereits ein Ordner.";
inline constexpr const char* kRollbackIncomplete = " Wiederherstellung unvollständig. Sicherung: ";
inline constexpr const char* kJournalUnreadable = "Protokoll einer unterbrochenen Dateiänderung ist unlesbar.";

inline constexpr const char* kDownloadBusy = "Ein Download läuft bereits.";
inline constexpr const char* kTooManyFiles = "Zu viele Dateien.";
inline constexpr const char* kDuplicateFilePath = "Doppelter Dateipfad.";
inline constexpr const char* kOnlyCdn = "Nur HTTPS-Downloads vom Modrinth-CDN werden unterstützt.";
inline constexpr const char* kBadChecksum = "SHA-512-Prüfsumme fehlt oder ist ungültig.";
inline constexpr const char* kDownloadLimit = "Downloadlimit überschritten (128 MB pro Datei, 2 GB insgesamt).";
inline constexpr const char* kChecksumMismatch = "Prüfsumme stimmt nicht: ";

inline constexpr const char* kTooManyOverrides = "Zu viele eingebettete Dateien.";
inline constexpr const char* kDuplicateOverridePath = "Doppelter Konfigurationspfad.";
inline constexpr const char* kOverridesTooLarge = "Eingebettete Dateien überschreiten 2 MB.";

inline constexpr const char* kToggleBusy = "Bitte den laufenden Download abwarten.";
inline constexpr const char* kTooManyModFiles = "Zu viele Moddateien.";
inline constexpr const char* kToggleKind = "Nur eindeutige Mod-JARs und Ressourcen-/Shader-ZIPs können umgeschaltet werden.";
inline constexpr const char* kContentMissing = "Inhaltsdatei fehlt: ";
inline constexpr const char* kTargetExists = "Die Zieldatei existiert bereits: ";
inline constexpr const char* kToggleUndoIncomplete =
    " Die Dateiumschaltung konnte nicht vollständig zurückgesetzt werden. Bitte den Instanzordner prüfen.";

inline constexpr const char* kManifestUnreachable = "Minecraft-Versionsliste ist nicht erreichbar.";
inline constexpr const char* kManifestStatus = "Die Minecraft-Versionsliste konnte nicht geladen werden.";
inline constexpr const char* kManifestInvalid = "Ungültige Minecraft-Versionsliste.";

}  // namespace content::msg
