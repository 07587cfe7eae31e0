#pragma once
// Fixed texts of the Prism instances and the banner exchange.

namespace prism::msg {

inline constexpr const char* kTargetIsFolder = "Ein Prism-Zielpfad ist bereits ein Ordner.";
inline constexpr const char* kNoParent = "Zielordner fehlt.";
inline constexpr const char* kBackupKept = "Sicherung zur Wiederherstellung: ";

inline constexpr const char* kMissingId = "Instanz-ID fehlt.";
inline constexpr const char* kVersionGate =
    "Der private Prism-Test unterstützt zunächst Minecraft 26.3 mit Fabric. Bitte dafür eine passende Instanz anlegen.";
inline constexpr const char* kBadLoaderVersion = "Ungültige Fabric-Version.";
inline constexpr const char* kBadMemory = "Ungültige RAM-Zuweisung.";
inline constexpr const char* kBadName = "Ungültiger Instanzname.";
inline constexpr const char* kNotOurs = "Diese Prism-Instanz wurde nicht von Kest angelegt.";
inline constexpr const char* kOtherOwner = "Prism-Instanz gehört zu einem anderen Profil.";
inline constexpr const char* kNoContent = "Instanzinhalte fehlen.";
inline constexpr const char* kNotInstalled = "Bitte zuerst alle aktiven Inhalte herunterladen.";
inline constexpr const char* kNoFileList = "Dateiliste fehlt.";
inline constexpr const char* kNoFilePath = "Dateipfad fehlt.";
inline constexpr const char* kDuplicatePath = "Doppelter Dateipfad in der Instanz.";
inline constexpr const char* kPrivateMod =
    "Die private Kest-Mod wird automatisch eingebunden. Bitte die zusätzlich importierte Kest-Core-Datei aus dieser Instanz entfernen.";
inline constexpr const char* kTooLarge = "Die Instanz überschreitet 2 GB.";
inline constexpr const char* kBadChecksum = "Eine Instanzdatei hat eine falsche Prüfsumme. Bitte erneut installieren.";
inline constexpr const char* kChangedBeforeWrite =
    " wurde in Prism verändert. Bitte die Datei dort sichern oder entfernen, bevor Kest sie ersetzt.";
inline constexpr const char* kChangedBeforeRemove = " wurde in Prism verändert. Bitte zuerst dort prüfen.";
inline constexpr const char* kHandOver =
    "An Prism übergeben. Falls die Ersteinrichtung erscheint: Microsoft-Konto dort hinzufügen und diese Instanz starten. "
    "Welten und Spieleinstellungen liegen im angezeigten Prism-Spielordner.";

inline constexpr const char* kBadProfile = "Ungültiges Prism-Profil.";
inline constexpr const char* kVersionChanged = "Die Version wurde in Prism verändert. Bitte eine neue Kest-Instanz verwenden.";
inline constexpr const char* kBadOverride = "Ungültiger Override.";
inline constexpr const char* kBadInstanceCfg = "Ungültige Prism-Instanzkonfiguration.";

inline constexpr const char* kDialogTitle = "Prism Launcher auswählen";
inline constexpr const char* kDialogFilter = "Prism Launcher";

inline constexpr const char* kProcessCheckFailed = "Prism-Prozessstatus konnte nicht geprüft werden.";
inline constexpr const char* kNotSaved = "Instanz nicht gespeichert.";
inline constexpr const char* kSetupRunning =
    "Bitte Prism zuerst vollständig schließen. Kest bereitet dann die gewählte Instanz vor und öffnet Prism erneut.";
inline constexpr const char* kSetupNotFound = "Prism Launcher wurde nicht gefunden.";
inline constexpr const char* kSetupStartFailed = "Prism Launcher konnte nicht geöffnet werden.";
inline constexpr const char* kLaunchRunning =
    "Bitte Minecraft und alle Prism-Fenster vollständig schließen. Danach kann Kest die Mods sicher abgleichen und den Start anstoßen.";
inline constexpr const char* kLaunchNotFound = "Prism Launcher wurde nicht gefunden. Bitte zuerst installieren oder auswählen.";
inline constexpr const char* kLaunchStartFailed = "Prism konnte nicht gestartet werden.";

inline constexpr const char* kBannerPresetMissing = "Banner-Motiv fehlt.";
inline constexpr const char* kBannerPresetUnknown = "Unbekanntes Banner-Motiv.";
inline constexpr const char* kBannerPixels = "Ungültige Banner-Bildpunkte.";
inline constexpr const char* kBannerRevisionMissing = "Banner-Version fehlt.";
inline constexpr const char* kBannerRevisionInvalid = "Ungültige Banner-Version.";
inline constexpr const char* kUnknownInstance = "Unbekannte Prism-Instanz.";

}  // namespace prism::msg
